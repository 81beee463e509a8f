/*
 * Loads a document from a file or from memory and exposes its parsed tree, plus a cursor over the
 * root's children. load reads the file with readWholeFile and hands the bytes to loadBytes.
 * loadBytes decodes them to UTF-16 with decodeXmlText and builds the tree through parse and
 * parseXmlTree. Every load starts with clear, and a failed load clears again but keeps the error,
 * so root() returns null and the cursor starts over. findChildElement and childAttribute share
 * nextChild_, currentChild_ and hasChild_, and resetChildPosition restarts the scan.
 */
#include "xml/xml_document.h"

#include "raii/unique_resource.h"
#include "xml/xml_parser.h"

#include <windows.h>

#include <new>

namespace lumora {
namespace {

// Separates an oversized file from an unreadable one, so load can report TooLarge instead of
// Unreadable.
enum class ReadResult { Ok, Unreadable, TooLarge };

ReadResult readWholeFile(const std::wstring& path, std::string& bytes) {
    // FILE_SHARE_WRITE lets the open succeed even while another process has the file open for
    // writing.
    const raii::UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return ReadResult::Unreadable;
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.get(), &size)) return ReadResult::Unreadable;
    // The size is checked before resize, so a file over kXmlMaxBytes is refused without allocating
    // room for it.
    if (size.QuadPart > static_cast<LONGLONG>(kXmlMaxBytes)) return ReadResult::TooLarge;
    bytes.resize(static_cast<size_t>(size.QuadPart));
    size_t done = 0;
    // ReadFile may return fewer bytes than asked for, so the loop keeps reading until the buffer
    // is full or a read returns zero bytes.
    while (done < bytes.size()) {
        DWORD read = 0;
        const DWORD want = static_cast<DWORD>(bytes.size() - done);
        if (!::ReadFile(file.get(), &bytes[done], want, &read, nullptr)) return ReadResult::Unreadable;
        if (read == 0) break;  // the file shrank while we read it
        done += read;
    }
    // Trims the buffer when the file ended early, so only the bytes actually read are passed on.
    bytes.resize(done);
    return ReadResult::Ok;
}

}  // namespace

std::wstring XmlElement::attribute(const std::wstring& name) const {
    for (const auto& entry : attributes) {
        if (entry.first == name) return entry.second;
    }
    return {};
}

bool XmlElement::hasAttribute(const std::wstring& name) const {
    for (const auto& entry : attributes) {
        if (entry.first == name) return true;
    }
    return false;
}

const wchar_t* xmlErrorText(XmlError error) {
    switch (error) {
        case XmlError::None:
            return L"no error";
        case XmlError::Unreadable:
            return L"the file could not be read";
        case XmlError::NoRoot:
            return L"no root element";
        case XmlError::SecondRoot:
            return L"a second root element";
        case XmlError::UnmatchedEndTag:
            return L"an end tag without its start tag";
        case XmlError::UnendedStartTag:
            return L"a start tag that is never ended";
        case XmlError::Malformed:
            return L"malformed markup";
        case XmlError::TooDeep:
            return L"elements nested too deep";
        case XmlError::TooLarge:
            return L"the document is too large";
    }
    return L"unknown error";
}

void XmlDocument::clear() {
    root_ = XmlElement();
    loaded_ = false;
    error_ = XmlError::None;
    resetChildPosition();
}

// A bad_alloc from reading the file into memory is reported as TooLarge, and load returns false
// instead of throwing.
bool XmlDocument::load(const std::wstring& path) {
    clear();
    try {
        std::string bytes;
        switch (readWholeFile(path, bytes)) {
            case ReadResult::Ok:
                return loadBytes(bytes.data(), bytes.size());
            case ReadResult::Unreadable:
                error_ = XmlError::Unreadable;
                return false;
            case ReadResult::TooLarge:
                error_ = XmlError::TooLarge;
                return false;
        }
    } catch (const std::bad_alloc&) {
        error_ = XmlError::TooLarge;
    }
    return false;
}

bool XmlDocument::loadBytes(const void* data, size_t size) {
    clear();
    // A null pointer with size 0 is an empty document: it goes on to parse and fails with NoRoot.
    if (data == nullptr && size != 0) {
        error_ = XmlError::Unreadable;
        return false;
    }
    if (size > kXmlMaxBytes) {
        error_ = XmlError::TooLarge;
        return false;
    }
    try {
        if (parse(decodeXmlText(data, size))) return true;
    } catch (const std::bad_alloc&) {
        error_ = XmlError::TooLarge;
    }
    // parse may have partly filled root_ before failing, so clear throws that away, and the error
    // is saved across the clear.
    const XmlError error = error_;
    clear();
    error_ = error;
    return false;
}

bool XmlDocument::parse(const std::wstring& text) {
    error_ = parseXmlTree(text, root_);
    loaded_ = error_ == XmlError::None;
    return loaded_;
}

// The search starts at nextChild_, so repeated calls return successive matches. Example: with
// children a, b, a, find("a") gives index 0 and then index 2; a third call returns false and index
// 2 stays current.
bool XmlDocument::findChildElement(const std::wstring& name) {
    if (!loaded_) return false;
    for (size_t i = nextChild_; i < root_.children.size(); ++i) {
        if (name.empty() || root_.children[i].name == name) {
            currentChild_ = i;
            hasChild_ = true;
            nextChild_ = i + 1;
            return true;
        }
    }
    return false;
}

// Returns empty until a search has succeeded since the last load or reset.
std::wstring XmlDocument::childAttribute(const std::wstring& name) const {
    if (!loaded_ || !hasChild_) return {};
    return root_.children[currentChild_].attribute(name);
}

void XmlDocument::resetChildPosition() {
    nextChild_ = 0;
    currentChild_ = 0;
    hasChild_ = false;
}

}  // namespace lumora
