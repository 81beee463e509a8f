// The agreement page, the folder browser and the disk-space check of the main window.
#include "ui/agreement_text.h"
#include "ui/disk_space.h"
#include "ui/folder_browser.h"
#include "ui/install_path.h"
#include "ui/main_dialog.h"

namespace lumora {
namespace {

bool pointIn(const uifw::CControlUI* control, POINT pt) {
    return control && ::PtInRect(&control->GetPos(), pt);
}

}  // namespace

void CLumoInstallMainDailog::openAgreementPage() {
    collapseCustomArea();
    if (installlayout_) installlayout_->SelectItem(kAgreementPage);
    if (custombtn_) custombtn_->SetVisible(false);
    // Loaded on every opening; a missing resource keeps whatever text was there.
    std::wstring text;
    if (portcontent_ && loadAgreementText(uifw::CPaintManagerUI::GetResourceDll(), text))
        portcontent_->SetText(text.c_str());
    setTitle(true);
}

// The caption area covers the window, so presses on the background, labels and
// layouts arrive as non-client presses. On the agreement page such a press
// outside the text, the link, the close button and the agreement box returns
// to the first page.
void CLumoInstallMainDailog::onNonClientPress(LPARAM lParam) {
    if (currentPage() != kAgreementPage) return;
    POINT pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    ::ScreenToClient(GetHWND(), &pt);
    pt = m_pm.ToLayout(pt);  // the controls' places are in layout units
    if (pointIn(portcontent_, pt) || pointIn(m_pm.FindControl(L"lookprotbtn"), pt) || pointIn(closebtn_, pt) ||
        pointIn(m_pm.FindControl(L"protcheckbtn"), pt))
        return;
    returnToFirstPage();
}

void CLumoInstallMainDailog::browseInstallFolder() {
    std::wstring chosen;
    if (!browseForFolder(chosen)) return;
    if (!pathedit_) return;
    const std::wstring field = folderFieldText(chosen);
    pathedit_->SetText(field.c_str());
    checkDiskSpace(field);
}

bool CLumoInstallMainDailog::checkDiskSpace(const std::wstring& folder) {
    const DiskSpaceVerdict verdict = checkDiskSpaceOnThisMachine(folder);
    if (auto* message = m_pm.FindControl(L"errortiplab")) message->SetText(verdict.message.c_str());
    return verdict.enough;
}

}  // namespace lumora
