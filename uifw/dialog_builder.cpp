/*
 * Turns a parsed Window node into a control tree for a paint manager. Window attributes go to the
 * manager, and Font and Default children are registered before any control is built. The first
 * remaining child that yields a control becomes the root. Builder walks that element depth first:
 * it creates each control from the built-in names or the callback, applies class defaults and then
 * the element's own attributes, and adds children to containers. The caller owns the root through
 * the returned unique_ptr.
 */
#include "uifw/dialog_builder.h"

#include "uifw/attribute_values.h"
#include "uifw/controls.h"
#include "uifw/layouts.h"
#include "uifw/paint_manager.h"
#include "uifw/rich_edit.h"

namespace uifw {

namespace {

constexpr int kMaxControls = 4096;

struct Builder {
    CPaintManagerUI& manager;
    IDialogBuilderCallback* callback;
    int count = 0;

    CControlUI* Build(const MarkupNode& node, CControlUI* parent) {
        // The count spans the whole tree, including nodes that fail to build; past 4096 each
        // further node, and with it its subtree, yields null.
        if (++count > kMaxControls) return nullptr;
        CControlUI* control = CreateBuiltinControl(node.name);
        // Built-in names win; the callback is asked only for names CreateBuiltinControl does not
        // know, and null from both skips the node.
        if (!control && callback) control = callback->CreateControl(node.name.c_str());
        if (!control) return nullptr;
        control->SetManager(&manager, parent);
        // Class defaults go first, so an element's own attribute of the same name, applied next,
        // overrides them.
        if (const auto* defaults = manager.GetDefaultAttributes(control->GetClass())) {
            for (const auto& attribute : *defaults)
                control->SetAttribute(attribute.first.c_str(), attribute.second.c_str());
        }
        for (const auto& attribute : node.attributes)
            control->SetAttribute(attribute.first.c_str(), attribute.second.c_str());
        if (auto* container = dynamic_cast<CContainerUI*>(control)) {
            for (const MarkupNode& childNode : node.children) {
                // A child that fails to build is dropped with its children, while its siblings
                // still build.
                if (CControlUI* child = Build(childNode, container)) container->Add(child);
            }
        }
        return control;
    }
};

void addFont(const MarkupNode& node, CPaintManagerUI& manager) {
    const std::wstring* id = node.Attribute(L"id");
    const std::wstring* face = node.Attribute(L"name");
    const std::wstring* size = node.Attribute(L"size");
    // A Font lacking id, name or size is ignored; missing flags count as false.
    if (!id || !face || !size) return;
    auto flag = [&node](const wchar_t* name) {
        const std::wstring* v = node.Attribute(name);
        return v && ParseBool(v->c_str());
    };
    manager.AddFont(ParseInt(id->c_str()), face->c_str(), ParseInt(size->c_str()), flag(L"bold"), flag(L"underline"),
                    flag(L"italic"), flag(L"default"));
}

void addDefault(const MarkupNode& node, CPaintManagerUI& manager) {
    const std::wstring* controlClass = node.Attribute(L"class");
    if (!controlClass) return;
    std::vector<std::pair<std::wstring, std::wstring>> attributes;
    for (const auto& attribute : node.attributes) {
        // The class attribute only selects the target class and is not itself stored.
        if (attribute.first != L"class") attributes.push_back(attribute);
    }
    manager.AddDefaultAttributes(controlClass->c_str(), std::move(attributes));
}

}  // namespace

CControlUI* CreateBuiltinControl(const std::wstring& element) {
    if (element == L"Control") return new CControlUI;
    if (element == L"Container") return new CContainerUI;
    if (element == L"VerticalLayout") return new CVerticalLayoutUI;
    if (element == L"HorizontalLayout") return new CHorizontalLayoutUI;
    if (element == L"TabLayout") return new CTabLayoutUI;
    if (element == L"Label") return new CLabelUI;
    if (element == L"Text") return new CTextUI;
    if (element == L"Button") return new CButtonUI;
    if (element == L"Option") return new COptionUI;
    if (element == L"Progress") return new CProgressUI;
    if (element == L"Edit") return new CEditUI;
    if (element == L"RichEdit") return new CRichEditUI;
    return nullptr;
}

std::unique_ptr<CControlUI> BuildDialog(const MarkupNode& window, CPaintManagerUI& manager,
                                        IDialogBuilderCallback* callback) {
    // Any other root element builds nothing and sets no window attributes.
    if (window.name != L"Window") return nullptr;
    for (const auto& attribute : window.attributes) {
        manager.SetWindowAttribute(attribute.first.c_str(), attribute.second.c_str());
    }
    // Fonts and defaults first, wherever they stand: controls read them.
    for (const MarkupNode& child : window.children) {
        if (child.name == L"Font")
            addFont(child, manager);
        else if (child.name == L"Default")
            addDefault(child, manager);
    }
    Builder builder{manager, callback};
    for (const MarkupNode& child : window.children) {
        if (child.name == L"Font" || child.name == L"Default") continue;
        // Children that fail are passed over, the first one that builds is returned as the root,
        // and later control elements are ignored.
        if (CControlUI* root = builder.Build(child, nullptr)) return std::unique_ptr<CControlUI>(root);
    }
    return nullptr;
}

}  // namespace uifw
