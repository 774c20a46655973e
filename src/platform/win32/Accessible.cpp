/*
 * Answers a window's WM_GETOBJECT with a COM object that wraps the system's standard client
 * object. A request for the client area creates the standard object, wraps it together with the
 * shared texts and marshals the wrapper into the message's result. Later calls arrive at the
 * wrapper, which takes the window's own name and description from the texts and forwards nearly
 * all else. Reference counts decide lifetimes: the wrapper owns one reference to the standard
 * object and a share of the texts, so both last as long as a client holds it.
 */
#include "platform/win32/Accessible.h"

#include <oleacc.h>

namespace {

// Empty text becomes a null BSTR, which the getters below report as S_FALSE, "nothing to tell".
// Otherwise the receiver owns the new string and frees it.
BSTR Copy(const std::wstring& text)
{
    return text.empty() ? nullptr : ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

// Children are named by a VARIANT; only the integer CHILDID_SELF (0) means the object itself. Any
// other child is left to the standard object.
bool IsSelf(const VARIANT& child)
{
    return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
}

// The system's client object with the name and description taken from the texts;
// everything else is the system's.
class ViewAccessible final : public IAccessible {
public:
    // Takes over the caller's reference to standard without an AddRef; the destructor gives it
    // back.
    ViewAccessible(IAccessible* standard, std::shared_ptr<const AccessibleTexts> texts)
        : m_standard(standard), m_texts(std::move(texts))
    {
    }

    // --- IUnknown -------------------------------------------------------------------
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        // IAccessible derives from IDispatch and that from IUnknown, so one pointer serves all
        // three.
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == __uuidof(IAccessible)) {
            *object = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        // Other interfaces are refused, not asked of m_standard: its pointer would lead to an
        // object that knows nothing of the texts.
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // Kept in a local because the member is gone once the object has deleted itself.
        const ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

    // --- IDispatch: the system object's --------------------------------------------
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { return m_standard->GetTypeInfoCount(count); }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override
    {
        return m_standard->GetTypeInfo(index, locale, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override
    {
        return m_standard->GetIDsOfNames(riid, names, count, locale, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* exception, UINT* argument) override
    {
        return m_standard->Invoke(id, riid, locale, flags, params, result, exception, argument);
    }

    // --- IAccessible: name and description ours, the rest the system's --------------
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override
    {
        if (!name)
            return E_POINTER;
        if (!IsSelf(child))
            return m_standard->get_accName(child, name);
        *name = Copy(m_texts->name);
        // Read afresh from the shared texts at each call, so an object handed out earlier gives
        // the present name.
        return *name ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override
    {
        if (!description)
            return E_POINTER;
        if (!IsSelf(child))
            return m_standard->get_accDescription(child, description);
        *description = Copy(m_texts->description);
        return *description ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override { return m_standard->get_accParent(parent); }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override { return m_standard->get_accChildCount(count); }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override
    {
        return m_standard->get_accChild(child, object);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override
    {
        return m_standard->get_accValue(child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override
    {
        return m_standard->get_accRole(child, role);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override
    {
        return m_standard->get_accState(child, state);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override
    {
        return m_standard->get_accHelp(child, help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override
    {
        return m_standard->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override
    {
        return m_standard->get_accKeyboardShortcut(child, shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override { return m_standard->get_accFocus(child); }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override
    {
        return m_standard->get_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override
    {
        return m_standard->get_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override
    {
        return m_standard->accSelect(flags, child);
    }
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override
    {
        return m_standard->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override
    {
        return m_standard->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override
    {
        return m_standard->accHitTest(x, y, child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override
    {
        return m_standard->accDoDefaultAction(child);
    }
    // Clients cannot write the name or value; the name changes only through the shared texts.
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

private:
    // Private, so that code outside cannot delete the object or put it on the stack; it ends
    // through Release alone.
    ~ViewAccessible() { m_standard->Release(); }

    IAccessible* m_standard;
    // Shared, since a client may keep the object after the window has dropped its own share.
    std::shared_ptr<const AccessibleTexts> m_texts;
    // Starts at the creator's reference, which AnswerAccessibleObject releases after marshalling.
    ULONG m_references = 1;
};

}  // namespace

LRESULT AnswerAccessibleObject(HWND window, WPARAM wParam, LPARAM lParam,
                               const std::shared_ptr<const AccessibleTexts>& texts)
{
    // Compared as 32 bits: OBJID_CLIENT is -4, and an lParam widened without sign, 0xFFFFFFFC,
    // would be 4294967292 as a 64-bit value and not match.
    if (static_cast<LONG>(lParam) != OBJID_CLIENT)
        return 0;
    IAccessible* standard = nullptr;
    if (FAILED(::CreateStdAccessibleObject(window, OBJID_CLIENT, __uuidof(IAccessible),
                                           reinterpret_cast<void**>(&standard))) ||
        !standard)
        return 0;
    // From here the wrapper owns standard, so no path below releases it separately.
    auto* object = new ViewAccessible(standard, texts);
    const LRESULT answer = ::LresultFromObject(__uuidof(IAccessible), wParam, object);
    object->Release();  // LresultFromObject holds its own reference
    // A failure comes back as a negative HRESULT; it is turned into 0, the same answer as for an
    // object not handled here.
    return answer > 0 ? answer : 0;
}

// Call this after the texts hold the new words, since a reader may ask for them as soon as it gets
// an event. Both events name the client object itself, the one AnswerAccessibleObject answers for.
void TellNameChanged(HWND window)
{
    ::NotifyWinEvent(EVENT_OBJECT_DESCRIPTIONCHANGE, window, OBJID_CLIENT, CHILDID_SELF);
    ::NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, window, OBJID_CLIENT, CHILDID_SELF);
}
