// Containers: vertical and horizontal layouts and the tab layout.
//
// A container arranges its visible children inside its rectangle less its
// inset (attribute inset "l,t,r,b"), one after the other with childpadding
// between them. A child with a fixed size along the flow gets it; the others
// share what is left equally. Across the flow a child gets its fixed size (at
// the start edge) or the whole inner extent. Each child's padding "l,t,r,b"
// is kept free around it. Hidden children take no space. Float children are
// placed at their float position inside the container's rectangle with their
// fixed size and take no space in the flow. Children are clipped to the
// container.
#pragma once

#include <memory>
#include <vector>

#include "uifw/control.h"

namespace uifw {

class CContainerUI : public CControlUI {
public:
    ~CContainerUI() override;
    const wchar_t* GetClass() const override { return L"Container"; }

    bool Add(CControlUI* child);  // takes ownership; false for null
    int GetCount() const { return static_cast<int>(children_.size()); }
    CControlUI* GetItemAt(int index) const;     // null when out of range
    int GetItemIndex(CControlUI* child) const;  // -1 when not a child
    RECT GetInset() const { return inset_; }
    void SetInset(RECT inset);
    int GetChildPadding() const { return childPadding_; }
    void SetChildPadding(int padding);

    void SetPos(RECT rc) override;
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;
    void SetManager(CPaintManagerUI* manager, CControlUI* parent) override;
    CControlUI* FindControlAt(POINT pt) override;
    CControlUI* FindControlByName(const wchar_t* name) override;
    bool ShowsChild(const CControlUI* child) const override;
    void DoPaint(Canvas& canvas, const RECT& clip) override;

protected:
    RECT InnerRect() const;
    void PlaceFloat(CControlUI* child);
    // Arranges the flow children; the base stacks nothing (floats only).
    virtual void ArrangeChildren();
    virtual bool IsChildShown(int index) const;
    // The arrangement of the vertical (true) and horizontal layouts.
    void ArrangeFlow(bool vertical);

    std::vector<CControlUI*> children_;
    RECT inset_ = {0, 0, 0, 0};
    int childPadding_ = 0;
};

class CVerticalLayoutUI : public CContainerUI {
public:
    const wchar_t* GetClass() const override { return L"VerticalLayout"; }

protected:
    void ArrangeChildren() override;
};

class CHorizontalLayoutUI : public CContainerUI {
public:
    const wchar_t* GetClass() const override { return L"HorizontalLayout"; }

protected:
    void ArrangeChildren() override;
};

// Shows one child (page) at a time over the whole inner rectangle (less the
// page's padding). Attribute selectedid picks the first page (default 0).
class CTabLayoutUI : public CContainerUI {
public:
    const wchar_t* GetClass() const override { return L"TabLayout"; }
    // Shows page index; false (and no change) when out of range.
    bool SelectItem(int index);
    int GetCurSel() const { return current_; }
    void SetAttribute(const wchar_t* name, const wchar_t* value) override;

protected:
    void ArrangeChildren() override;
    bool IsChildShown(int index) const override;

private:
    int current_ = 0;
};

}  // namespace uifw
