// Doubles of the page that the notice's browser control would show, of a
// control that is no web browser, and of a web browser that records its calls.
//
// Wine's HTML engine add-on is missing on the machines that run these tests, so
// the real web browser control never makes a document: no page, no elements, no
// events. These objects play the page's side instead. Each implements only what
// the dialog layer calls on mshtml's objects (document -> parentWindow -> event
// -> srcElement, getElementById, the elements' properties through IDispatch,
// the document's HTMLDocumentEvents connection point); every other method of the
// big mshtml interfaces answers E_NOTIMPL through KESTREL_STUB. They count
// references like real COM objects (1 at birth, deleted at 0), so a test can
// check that the layer released everything it took.
#pragma once

#include "platform/ComSupport.h"

#include <windows.h>

#include <exdisp.h>
#include <mshtml.h>
#include <ocidl.h>
#include <oleidl.h>

#include <map>
#include <string>
#include <vector>

#define KESTREL_STUB(name, params)                                                                 \
    HRESULT STDMETHODCALLTYPE name params override                                                 \
    {                                                                                              \
        return E_NOTIMPL;                                                                          \
    }

// The IDispatch part that no double needs: the layer calls Invoke only.
#define KESTREL_DISPATCH_STUBS()                                                                   \
    KESTREL_STUB(GetTypeInfoCount, (UINT*))                                                        \
    KESTREL_STUB(GetTypeInfo, (UINT, LCID, ITypeInfo**))                                           \
    KESTREL_STUB(GetIDsOfNames, (REFIID, LPOLESTR*, UINT, LCID, DISPID*))

#define KESTREL_REFCOUNT()                                                                         \
public:                                                                                            \
    ULONG STDMETHODCALLTYPE AddRef() override                                                      \
    {                                                                                              \
        return static_cast<ULONG>(++m_cRef);                                                       \
    }                                                                                              \
    ULONG STDMETHODCALLTYPE Release() override                                                     \
    {                                                                                              \
        const LONG cRef = --m_cRef;                                                                \
        if (cRef == 0)                                                                             \
            delete this;                                                                           \
        return static_cast<ULONG>(cRef);                                                           \
    }                                                                                              \
    LONG RefCount() const                                                                          \
    {                                                                                              \
        return m_cRef;                                                                             \
    }                                                                                              \
                                                                                                   \
private:                                                                                           \
    LONG m_cRef = 1;

// The IOleObject methods that no double of a control needs: SetClientSite,
// GetClientSite, Close and DoVerb are each double's own.
#define KESTREL_OLEOBJECT_STUBS()                                                                  \
    KESTREL_STUB(SetHostNames, (LPCOLESTR, LPCOLESTR))                                             \
    KESTREL_STUB(SetMoniker, (DWORD, IMoniker*))                                                   \
    KESTREL_STUB(GetMoniker, (DWORD, DWORD, IMoniker**))                                           \
    KESTREL_STUB(InitFromData, (IDataObject*, WINBOOL, DWORD))                                     \
    KESTREL_STUB(GetClipboardData, (DWORD, IDataObject**))                                         \
    KESTREL_STUB(EnumVerbs, (IEnumOLEVERB**))                                                      \
    KESTREL_STUB(Update, ())                                                                       \
    KESTREL_STUB(IsUpToDate, ())                                                                   \
    KESTREL_STUB(GetUserClassID, (CLSID*))                                                         \
    KESTREL_STUB(GetUserType, (DWORD, LPOLESTR*))                                                  \
    KESTREL_STUB(SetExtent, (DWORD, SIZEL*))                                                       \
    KESTREL_STUB(GetExtent, (DWORD, SIZEL*))                                                       \
    KESTREL_STUB(Advise, (IAdviseSink*, DWORD*))                                                   \
    KESTREL_STUB(Unadvise, (DWORD))                                                                \
    KESTREL_STUB(EnumAdvise, (IEnumSTATDATA**))                                                    \
    KESTREL_STUB(GetMiscStatus, (DWORD, DWORD*))                                                   \
    KESTREL_STUB(SetColorScheme, (LOGPALETTE*))

// A copyable VARIANT for the doubles' stored values.
class Value
{
public:
    Value() { VariantInit(&m_var); }
    Value(const wchar_t* psz);
    Value(LONG n);
    Value(const Value& src);
    Value& operator=(const Value& src);
    ~Value() { VariantClear(&m_var); }
    const VARIANT* Get() const { return &m_var; }
    VARIANT* Get() { return &m_var; }
    // The text of a VT_BSTR; "<vt N>" for anything else.
    std::wstring Text() const;

private:
    VARIANT m_var;
};

// One element of the page, with an id and properties by DISPID.
class FakeElement final : public IHTMLElement
{
    KESTREL_REFCOUNT()

public:
    explicit FakeElement(const wchar_t* pszId);

    std::map<DISPID, Value> props; // what the page holds
    int nPropertyPuts = 0;
    int nPropertyGets = 0;
    // What the layer did wrong when it called Invoke, one line per fault.
    std::vector<std::string> faults;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    KESTREL_DISPATCH_STUBS()
    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                                     DISPPARAMS* pDispParams, VARIANT* pVarResult,
                                     EXCEPINFO* pExcepInfo, UINT* puArgErr) override;
    HRESULT STDMETHODCALLTYPE get_id(BSTR* p) override;

    // The rest of IHTMLElement.
    KESTREL_STUB(setAttribute, (BSTR, VARIANT, LONG))
    KESTREL_STUB(getAttribute, (BSTR, LONG, VARIANT*))
    KESTREL_STUB(removeAttribute, (BSTR, LONG, VARIANT_BOOL*))
    KESTREL_STUB(put_className, (BSTR))
    KESTREL_STUB(get_className, (BSTR*))
    KESTREL_STUB(put_id, (BSTR))
    KESTREL_STUB(get_tagName, (BSTR*))
    KESTREL_STUB(get_parentElement, (IHTMLElement**))
    KESTREL_STUB(get_style, (IHTMLStyle**))
    KESTREL_STUB(put_onhelp, (VARIANT))
    KESTREL_STUB(get_onhelp, (VARIANT*))
    KESTREL_STUB(put_onclick, (VARIANT))
    KESTREL_STUB(get_onclick, (VARIANT*))
    KESTREL_STUB(put_ondblclick, (VARIANT))
    KESTREL_STUB(get_ondblclick, (VARIANT*))
    KESTREL_STUB(put_onkeydown, (VARIANT))
    KESTREL_STUB(get_onkeydown, (VARIANT*))
    KESTREL_STUB(put_onkeyup, (VARIANT))
    KESTREL_STUB(get_onkeyup, (VARIANT*))
    KESTREL_STUB(put_onkeypress, (VARIANT))
    KESTREL_STUB(get_onkeypress, (VARIANT*))
    KESTREL_STUB(put_onmouseout, (VARIANT))
    KESTREL_STUB(get_onmouseout, (VARIANT*))
    KESTREL_STUB(put_onmouseover, (VARIANT))
    KESTREL_STUB(get_onmouseover, (VARIANT*))
    KESTREL_STUB(put_onmousemove, (VARIANT))
    KESTREL_STUB(get_onmousemove, (VARIANT*))
    KESTREL_STUB(put_onmousedown, (VARIANT))
    KESTREL_STUB(get_onmousedown, (VARIANT*))
    KESTREL_STUB(put_onmouseup, (VARIANT))
    KESTREL_STUB(get_onmouseup, (VARIANT*))
    KESTREL_STUB(get_document, (IDispatch**))
    KESTREL_STUB(put_title, (BSTR))
    KESTREL_STUB(get_title, (BSTR*))
    KESTREL_STUB(put_language, (BSTR))
    KESTREL_STUB(get_language, (BSTR*))
    KESTREL_STUB(put_onselectstart, (VARIANT))
    KESTREL_STUB(get_onselectstart, (VARIANT*))
    KESTREL_STUB(scrollIntoView, (VARIANT))
    KESTREL_STUB(contains, (IHTMLElement*, VARIANT_BOOL*))
    KESTREL_STUB(get_sourceIndex, (LONG*))
    KESTREL_STUB(get_recordNumber, (VARIANT*))
    KESTREL_STUB(put_lang, (BSTR))
    KESTREL_STUB(get_lang, (BSTR*))
    KESTREL_STUB(get_offsetLeft, (LONG*))
    KESTREL_STUB(get_offsetTop, (LONG*))
    KESTREL_STUB(get_offsetWidth, (LONG*))
    KESTREL_STUB(get_offsetHeight, (LONG*))
    KESTREL_STUB(get_offsetParent, (IHTMLElement**))
    KESTREL_STUB(put_innerHTML, (BSTR))
    KESTREL_STUB(get_innerHTML, (BSTR*))
    KESTREL_STUB(put_innerText, (BSTR))
    KESTREL_STUB(get_innerText, (BSTR*))
    KESTREL_STUB(put_outerHTML, (BSTR))
    KESTREL_STUB(get_outerHTML, (BSTR*))
    KESTREL_STUB(put_outerText, (BSTR))
    KESTREL_STUB(get_outerText, (BSTR*))
    KESTREL_STUB(insertAdjacentHTML, (BSTR, BSTR))
    KESTREL_STUB(insertAdjacentText, (BSTR, BSTR))
    KESTREL_STUB(get_parentTextEdit, (IHTMLElement**))
    KESTREL_STUB(get_isTextEdit, (VARIANT_BOOL*))
    KESTREL_STUB(click, ())
    KESTREL_STUB(get_filters, (IHTMLFiltersCollection**))
    KESTREL_STUB(put_ondragstart, (VARIANT))
    KESTREL_STUB(get_ondragstart, (VARIANT*))
    KESTREL_STUB(toString, (BSTR*))
    KESTREL_STUB(put_onbeforeupdate, (VARIANT))
    KESTREL_STUB(get_onbeforeupdate, (VARIANT*))
    KESTREL_STUB(put_onafterupdate, (VARIANT))
    KESTREL_STUB(get_onafterupdate, (VARIANT*))
    KESTREL_STUB(put_onerrorupdate, (VARIANT))
    KESTREL_STUB(get_onerrorupdate, (VARIANT*))
    KESTREL_STUB(put_onrowexit, (VARIANT))
    KESTREL_STUB(get_onrowexit, (VARIANT*))
    KESTREL_STUB(put_onrowenter, (VARIANT))
    KESTREL_STUB(get_onrowenter, (VARIANT*))
    KESTREL_STUB(put_ondatasetchanged, (VARIANT))
    KESTREL_STUB(get_ondatasetchanged, (VARIANT*))
    KESTREL_STUB(put_ondataavailable, (VARIANT))
    KESTREL_STUB(get_ondataavailable, (VARIANT*))
    KESTREL_STUB(put_ondatasetcomplete, (VARIANT))
    KESTREL_STUB(get_ondatasetcomplete, (VARIANT*))
    KESTREL_STUB(put_onfilterchange, (VARIANT))
    KESTREL_STUB(get_onfilterchange, (VARIANT*))
    KESTREL_STUB(get_children, (IDispatch**))
    KESTREL_STUB(get_all, (IDispatch**))
private:
    ~FakeElement() = default;
    std::wstring m_strId;
};

// The event the page's window is dispatching.
class FakeEvent final : public IHTMLEventObj
{
    KESTREL_REFCOUNT()

public:
    explicit FakeEvent(IHTMLElement* pSource) : m_spSource(pSource) {}

    Value returnValue; // VT_EMPTY until the layer sets it
    int nReturnValuePuts = 0;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    KESTREL_DISPATCH_STUBS()
    KESTREL_STUB(Invoke, (DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*))
    HRESULT STDMETHODCALLTYPE get_srcElement(IHTMLElement** p) override;
    HRESULT STDMETHODCALLTYPE put_returnValue(VARIANT v) override;
    HRESULT STDMETHODCALLTYPE get_returnValue(VARIANT* p) override;

    // The rest of IHTMLEventObj.
    KESTREL_STUB(get_altKey, (VARIANT_BOOL*))
    KESTREL_STUB(get_ctrlKey, (VARIANT_BOOL*))
    KESTREL_STUB(get_shiftKey, (VARIANT_BOOL*))
    KESTREL_STUB(put_cancelBubble, (VARIANT_BOOL))
    KESTREL_STUB(get_cancelBubble, (VARIANT_BOOL*))
    KESTREL_STUB(get_fromElement, (IHTMLElement**))
    KESTREL_STUB(get_toElement, (IHTMLElement**))
    KESTREL_STUB(put_keyCode, (LONG))
    KESTREL_STUB(get_keyCode, (LONG*))
    KESTREL_STUB(get_button, (LONG*))
    KESTREL_STUB(get_type, (BSTR*))
    KESTREL_STUB(get_qualifier, (BSTR*))
    KESTREL_STUB(get_reason, (LONG*))
    KESTREL_STUB(get_x, (LONG*))
    KESTREL_STUB(get_y, (LONG*))
    KESTREL_STUB(get_clientX, (LONG*))
    KESTREL_STUB(get_clientY, (LONG*))
    KESTREL_STUB(get_offsetX, (LONG*))
    KESTREL_STUB(get_offsetY, (LONG*))
    KESTREL_STUB(get_screenX, (LONG*))
    KESTREL_STUB(get_screenY, (LONG*))
    KESTREL_STUB(get_srcFilter, (IDispatch**))
private:
    ~FakeEvent() = default;
    ComPtr<IHTMLElement> m_spSource;
};

// The page's window: only its current event matters.
class FakeWindow final : public IHTMLWindow2
{
    KESTREL_REFCOUNT()

public:
    FakeWindow() = default;

    ComPtr<FakeEvent> currentEvent; // null between events
    int nEventGets = 0;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    KESTREL_DISPATCH_STUBS()
    KESTREL_STUB(Invoke, (DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*))
    HRESULT STDMETHODCALLTYPE get_event(IHTMLEventObj** p) override;

    // The rest of IHTMLWindow2.
    KESTREL_STUB(item, (VARIANT*, VARIANT*))
    KESTREL_STUB(get_length, (LONG*))
    KESTREL_STUB(get_frames, (IHTMLFramesCollection2**))
    KESTREL_STUB(put_defaultStatus, (BSTR))
    KESTREL_STUB(get_defaultStatus, (BSTR*))
    KESTREL_STUB(put_status, (BSTR))
    KESTREL_STUB(get_status, (BSTR*))
    KESTREL_STUB(setTimeout, (BSTR, LONG, VARIANT*, LONG*))
    KESTREL_STUB(clearTimeout, (LONG))
    KESTREL_STUB(alert, (BSTR))
    KESTREL_STUB(confirm, (BSTR, VARIANT_BOOL*))
    KESTREL_STUB(prompt, (BSTR, BSTR, VARIANT*))
    KESTREL_STUB(get_Image, (IHTMLImageElementFactory**))
    KESTREL_STUB(get_location, (IHTMLLocation**))
    KESTREL_STUB(get_history, (IOmHistory**))
    KESTREL_STUB(close, ())
    KESTREL_STUB(put_opener, (VARIANT))
    KESTREL_STUB(get_opener, (VARIANT*))
    KESTREL_STUB(get_navigator, (IOmNavigator**))
    KESTREL_STUB(put_name, (BSTR))
    KESTREL_STUB(get_name, (BSTR*))
    KESTREL_STUB(get_parent, (IHTMLWindow2**))
    KESTREL_STUB(open, (BSTR, BSTR, BSTR, VARIANT_BOOL, IHTMLWindow2**))
    KESTREL_STUB(get_self, (IHTMLWindow2**))
    KESTREL_STUB(get_top, (IHTMLWindow2**))
    KESTREL_STUB(get_window, (IHTMLWindow2**))
    KESTREL_STUB(navigate, (BSTR))
    KESTREL_STUB(put_onfocus, (VARIANT))
    KESTREL_STUB(get_onfocus, (VARIANT*))
    KESTREL_STUB(put_onblur, (VARIANT))
    KESTREL_STUB(get_onblur, (VARIANT*))
    KESTREL_STUB(put_onload, (VARIANT))
    KESTREL_STUB(get_onload, (VARIANT*))
    KESTREL_STUB(put_onbeforeunload, (VARIANT))
    KESTREL_STUB(get_onbeforeunload, (VARIANT*))
    KESTREL_STUB(put_onunload, (VARIANT))
    KESTREL_STUB(get_onunload, (VARIANT*))
    KESTREL_STUB(put_onhelp, (VARIANT))
    KESTREL_STUB(get_onhelp, (VARIANT*))
    KESTREL_STUB(put_onerror, (VARIANT))
    KESTREL_STUB(get_onerror, (VARIANT*))
    KESTREL_STUB(put_onresize, (VARIANT))
    KESTREL_STUB(get_onresize, (VARIANT*))
    KESTREL_STUB(put_onscroll, (VARIANT))
    KESTREL_STUB(get_onscroll, (VARIANT*))
    KESTREL_STUB(get_document, (IHTMLDocument2**))
    KESTREL_STUB(get__newEnum, (IUnknown**))
    KESTREL_STUB(showModalDialog, (BSTR, VARIANT*, VARIANT*, VARIANT*))
    KESTREL_STUB(showHelp, (BSTR, VARIANT, BSTR))
    KESTREL_STUB(get_screen, (IHTMLScreen**))
    KESTREL_STUB(get_Option, (IHTMLOptionElementFactory**))
    KESTREL_STUB(focus, ())
    KESTREL_STUB(get_closed, (VARIANT_BOOL*))
    KESTREL_STUB(blur, ())
    KESTREL_STUB(scroll, (LONG, LONG))
    KESTREL_STUB(get_clientInformation, (IOmNavigator**))
    KESTREL_STUB(setInterval, (BSTR, LONG, VARIANT*, LONG*))
    KESTREL_STUB(clearInterval, (LONG))
    KESTREL_STUB(put_offscreenBuffering, (VARIANT))
    KESTREL_STUB(get_offscreenBuffering, (VARIANT*))
    KESTREL_STUB(execScript, (BSTR, BSTR, VARIANT*))
    KESTREL_STUB(toString, (BSTR*))
    KESTREL_STUB(scrollBy, (LONG, LONG))
    KESTREL_STUB(scrollTo, (LONG, LONG))
    KESTREL_STUB(moveTo, (LONG, LONG))
    KESTREL_STUB(moveBy, (LONG, LONG))
    KESTREL_STUB(resizeTo, (LONG, LONG))
    KESTREL_STUB(resizeBy, (LONG, LONG))
    KESTREL_STUB(get_external, (IDispatch**))
private:
    ~FakeWindow() = default;
};

// A connection point for one events dispinterface (the page's
// HTMLDocumentEvents, the control's DWebBrowserEvents2): holds at most one sink.
class FakeConnectionPoint final : public IConnectionPoint
{
    KESTREL_REFCOUNT()

public:
    // pCalls, when given, gets a line "Advise" or "Unadvise" for each call.
    FakeConnectionPoint(IConnectionPointContainer* pContainer, REFIID iidEvents,
                        std::vector<std::string>* pCalls = nullptr)
        : m_pContainer(pContainer), m_iidEvents(iidEvents), m_pCalls(pCalls)
    {
    }

    ComPtr<IDispatch> sink; // what Advise got, as the sink's events dispinterface
    int nAdvises = 0;
    int nUnadvises = 0;
    std::vector<std::string> faults;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* pIID) override;
    HRESULT STDMETHODCALLTYPE
    GetConnectionPointContainer(IConnectionPointContainer** ppCPC) override;
    HRESULT STDMETHODCALLTYPE Advise(IUnknown* pUnkSink, DWORD* pdwCookie) override;
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD dwCookie) override;
    KESTREL_STUB(EnumConnections, (IEnumConnections**))

private:
    ~FakeConnectionPoint() = default;
    IConnectionPointContainer* m_pContainer; // the object that owns this
    IID m_iidEvents;
    std::vector<std::string>* m_pCalls;
    DWORD m_dwCookie = 0;
};

// The page document: its elements, its window, its events.
class FakeDocument final : public IHTMLDocument2,
                           public IHTMLDocument3,
                           public IConnectionPointContainer
{
    KESTREL_REFCOUNT()

public:
    FakeDocument();

    // Adds an element (the document takes a reference).
    void Add(FakeElement* pElement);
    // Makes pSource the source of a new current event and calls the connected
    // sink with dispid, as the page does when an event bubbles up to the
    // document. E_UNEXPECTED when no sink is connected. The event stays
    // current afterwards, for the test to look at.
    HRESULT Fire(DISPID dispid, FakeElement* pSource);
    FakeEvent* LastEvent() const { return m_spWindow->currentEvent.Get(); }
    FakeConnectionPoint* Events() const { return m_spEvents.Get(); }
    FakeWindow* Window() const { return m_spWindow.Get(); }
    int nElementLookups = 0;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    KESTREL_DISPATCH_STUBS()
    KESTREL_STUB(Invoke, (DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*))
    HRESULT STDMETHODCALLTYPE get_parentWindow(IHTMLWindow2** p) override;
    HRESULT STDMETHODCALLTYPE getElementById(BSTR v, IHTMLElement** pel) override;
    KESTREL_STUB(EnumConnectionPoints, (IEnumConnectionPoints**))
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;

    // The rest of IHTMLDocument2.
    KESTREL_STUB(get_Script, (IDispatch**))
    KESTREL_STUB(get_all, (IHTMLElementCollection**))
    KESTREL_STUB(get_body, (IHTMLElement**))
    KESTREL_STUB(get_activeElement, (IHTMLElement**))
    KESTREL_STUB(get_images, (IHTMLElementCollection**))
    KESTREL_STUB(get_applets, (IHTMLElementCollection**))
    KESTREL_STUB(get_links, (IHTMLElementCollection**))
    KESTREL_STUB(get_forms, (IHTMLElementCollection**))
    KESTREL_STUB(get_anchors, (IHTMLElementCollection**))
    KESTREL_STUB(put_title, (BSTR))
    KESTREL_STUB(get_title, (BSTR*))
    KESTREL_STUB(get_scripts, (IHTMLElementCollection**))
    KESTREL_STUB(put_designMode, (BSTR))
    KESTREL_STUB(get_designMode, (BSTR*))
    KESTREL_STUB(get_selection, (IHTMLSelectionObject**))
    KESTREL_STUB(get_readyState, (BSTR*))
    KESTREL_STUB(get_frames, (IHTMLFramesCollection2**))
    KESTREL_STUB(get_embeds, (IHTMLElementCollection**))
    KESTREL_STUB(get_plugins, (IHTMLElementCollection**))
    KESTREL_STUB(put_alinkColor, (VARIANT))
    KESTREL_STUB(get_alinkColor, (VARIANT*))
    KESTREL_STUB(put_bgColor, (VARIANT))
    KESTREL_STUB(get_bgColor, (VARIANT*))
    KESTREL_STUB(put_fgColor, (VARIANT))
    KESTREL_STUB(get_fgColor, (VARIANT*))
    KESTREL_STUB(put_linkColor, (VARIANT))
    KESTREL_STUB(get_linkColor, (VARIANT*))
    KESTREL_STUB(put_vlinkColor, (VARIANT))
    KESTREL_STUB(get_vlinkColor, (VARIANT*))
    KESTREL_STUB(get_referrer, (BSTR*))
    KESTREL_STUB(get_location, (IHTMLLocation**))
    KESTREL_STUB(get_lastModified, (BSTR*))
    KESTREL_STUB(put_URL, (BSTR))
    KESTREL_STUB(get_URL, (BSTR*))
    KESTREL_STUB(put_domain, (BSTR))
    KESTREL_STUB(get_domain, (BSTR*))
    KESTREL_STUB(put_cookie, (BSTR))
    KESTREL_STUB(get_cookie, (BSTR*))
    KESTREL_STUB(put_expando, (VARIANT_BOOL))
    KESTREL_STUB(get_expando, (VARIANT_BOOL*))
    KESTREL_STUB(put_charset, (BSTR))
    KESTREL_STUB(get_charset, (BSTR*))
    KESTREL_STUB(put_defaultCharset, (BSTR))
    KESTREL_STUB(get_defaultCharset, (BSTR*))
    KESTREL_STUB(get_mimeType, (BSTR*))
    KESTREL_STUB(get_fileSize, (BSTR*))
    KESTREL_STUB(get_fileCreatedDate, (BSTR*))
    KESTREL_STUB(get_fileModifiedDate, (BSTR*))
    KESTREL_STUB(get_fileUpdatedDate, (BSTR*))
    KESTREL_STUB(get_security, (BSTR*))
    KESTREL_STUB(get_protocol, (BSTR*))
    KESTREL_STUB(get_nameProp, (BSTR*))
    KESTREL_STUB(write, (SAFEARRAY*))
    KESTREL_STUB(writeln, (SAFEARRAY*))
    KESTREL_STUB(open, (BSTR, VARIANT, VARIANT, VARIANT, IDispatch**))
    KESTREL_STUB(close, ())
    KESTREL_STUB(clear, ())
    KESTREL_STUB(queryCommandSupported, (BSTR, VARIANT_BOOL*))
    KESTREL_STUB(queryCommandEnabled, (BSTR, VARIANT_BOOL*))
    KESTREL_STUB(queryCommandState, (BSTR, VARIANT_BOOL*))
    KESTREL_STUB(queryCommandIndeterm, (BSTR, VARIANT_BOOL*))
    KESTREL_STUB(queryCommandText, (BSTR, BSTR*))
    KESTREL_STUB(queryCommandValue, (BSTR, VARIANT*))
    KESTREL_STUB(execCommand, (BSTR, VARIANT_BOOL, VARIANT, VARIANT_BOOL*))
    KESTREL_STUB(execCommandShowHelp, (BSTR, VARIANT_BOOL*))
    KESTREL_STUB(createElement, (BSTR, IHTMLElement**))
    KESTREL_STUB(put_onhelp, (VARIANT))
    KESTREL_STUB(get_onhelp, (VARIANT*))
    KESTREL_STUB(put_onclick, (VARIANT))
    KESTREL_STUB(get_onclick, (VARIANT*))
    KESTREL_STUB(put_ondblclick, (VARIANT))
    KESTREL_STUB(get_ondblclick, (VARIANT*))
    KESTREL_STUB(put_onkeyup, (VARIANT))
    KESTREL_STUB(get_onkeyup, (VARIANT*))
    KESTREL_STUB(put_onkeydown, (VARIANT))
    KESTREL_STUB(get_onkeydown, (VARIANT*))
    KESTREL_STUB(put_onkeypress, (VARIANT))
    KESTREL_STUB(get_onkeypress, (VARIANT*))
    KESTREL_STUB(put_onmouseup, (VARIANT))
    KESTREL_STUB(get_onmouseup, (VARIANT*))
    KESTREL_STUB(put_onmousedown, (VARIANT))
    KESTREL_STUB(get_onmousedown, (VARIANT*))
    KESTREL_STUB(put_onmousemove, (VARIANT))
    KESTREL_STUB(get_onmousemove, (VARIANT*))
    KESTREL_STUB(put_onmouseout, (VARIANT))
    KESTREL_STUB(get_onmouseout, (VARIANT*))
    KESTREL_STUB(put_onmouseover, (VARIANT))
    KESTREL_STUB(get_onmouseover, (VARIANT*))
    KESTREL_STUB(put_onreadystatechange, (VARIANT))
    KESTREL_STUB(get_onreadystatechange, (VARIANT*))
    KESTREL_STUB(put_onafterupdate, (VARIANT))
    KESTREL_STUB(get_onafterupdate, (VARIANT*))
    KESTREL_STUB(put_onrowexit, (VARIANT))
    KESTREL_STUB(get_onrowexit, (VARIANT*))
    KESTREL_STUB(put_onrowenter, (VARIANT))
    KESTREL_STUB(get_onrowenter, (VARIANT*))
    KESTREL_STUB(put_ondragstart, (VARIANT))
    KESTREL_STUB(get_ondragstart, (VARIANT*))
    KESTREL_STUB(put_onselectstart, (VARIANT))
    KESTREL_STUB(get_onselectstart, (VARIANT*))
    KESTREL_STUB(elementFromPoint, (LONG, LONG, IHTMLElement**))
    KESTREL_STUB(get_styleSheets, (IHTMLStyleSheetsCollection**))
    KESTREL_STUB(put_onbeforeupdate, (VARIANT))
    KESTREL_STUB(get_onbeforeupdate, (VARIANT*))
    KESTREL_STUB(put_onerrorupdate, (VARIANT))
    KESTREL_STUB(get_onerrorupdate, (VARIANT*))
    KESTREL_STUB(toString, (BSTR*))
    KESTREL_STUB(createStyleSheet, (BSTR, LONG, IHTMLStyleSheet**))
    // The rest of IHTMLDocument3.
    KESTREL_STUB(releaseCapture, ())
    KESTREL_STUB(recalc, (VARIANT_BOOL))
    KESTREL_STUB(createTextNode, (BSTR, IHTMLDOMNode**))
    KESTREL_STUB(get_documentElement, (IHTMLElement**))
    KESTREL_STUB(get_uniqueID, (BSTR*))
    KESTREL_STUB(attachEvent, (BSTR, IDispatch*, VARIANT_BOOL*))
    KESTREL_STUB(detachEvent, (BSTR, IDispatch*))
    KESTREL_STUB(put_onrowsdelete, (VARIANT))
    KESTREL_STUB(get_onrowsdelete, (VARIANT*))
    KESTREL_STUB(put_onrowsinserted, (VARIANT))
    KESTREL_STUB(get_onrowsinserted, (VARIANT*))
    KESTREL_STUB(put_oncellchange, (VARIANT))
    KESTREL_STUB(get_oncellchange, (VARIANT*))
    KESTREL_STUB(put_ondatasetchanged, (VARIANT))
    KESTREL_STUB(get_ondatasetchanged, (VARIANT*))
    KESTREL_STUB(put_ondataavailable, (VARIANT))
    KESTREL_STUB(get_ondataavailable, (VARIANT*))
    KESTREL_STUB(put_ondatasetcomplete, (VARIANT))
    KESTREL_STUB(get_ondatasetcomplete, (VARIANT*))
    KESTREL_STUB(put_onpropertychange, (VARIANT))
    KESTREL_STUB(get_onpropertychange, (VARIANT*))
    KESTREL_STUB(put_dir, (BSTR))
    KESTREL_STUB(get_dir, (BSTR*))
    KESTREL_STUB(put_oncontextmenu, (VARIANT))
    KESTREL_STUB(get_oncontextmenu, (VARIANT*))
    KESTREL_STUB(put_onstop, (VARIANT))
    KESTREL_STUB(get_onstop, (VARIANT*))
    KESTREL_STUB(createDocumentFragment, (IHTMLDocument2**))
    KESTREL_STUB(get_parentDocument, (IHTMLDocument2**))
    KESTREL_STUB(put_enableDownload, (VARIANT_BOOL))
    KESTREL_STUB(get_enableDownload, (VARIANT_BOOL*))
    KESTREL_STUB(put_baseUrl, (BSTR))
    KESTREL_STUB(get_baseUrl, (BSTR*))
    KESTREL_STUB(get_childNodes, (IDispatch**))
    KESTREL_STUB(put_inheritStyleSheets, (VARIANT_BOOL))
    KESTREL_STUB(get_inheritStyleSheets, (VARIANT_BOOL*))
    KESTREL_STUB(put_onbeforeeditfocus, (VARIANT))
    KESTREL_STUB(get_onbeforeeditfocus, (VARIANT*))
    KESTREL_STUB(getElementsByName, (BSTR, IHTMLElementCollection**))
    KESTREL_STUB(getElementsByTagName, (BSTR, IHTMLElementCollection**))
private:
    ~FakeDocument() = default;
    std::vector<ComPtr<FakeElement>> m_elements;
    ComPtr<FakeWindow> m_spWindow;
    ComPtr<FakeConnectionPoint> m_spEvents;
};

// A control that is an OLE object but no web browser (no IWebBrowser2).
class FakeOleObject final : public IOleObject
{
    KESTREL_REFCOUNT()

public:
    FakeOleObject() = default;

    int nSetClientSite = 0;
    int nClose = 0;
    int nDoVerb = 0;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* pClientSite) override;
    HRESULT STDMETHODCALLTYPE Close(DWORD dwSaveOption) override;
    HRESULT STDMETHODCALLTYPE DoVerb(LONG iVerb, LPMSG lpmsg, IOleClientSite* pActiveSite,
                                     LONG lindex, HWND hwndParent, LPCRECT lprcPosRect) override;
    // The rest of IOleObject.
    KESTREL_STUB(GetClientSite, (IOleClientSite**))
    KESTREL_OLEOBJECT_STUBS()
private:
    ~FakeOleObject() = default;
};

// A web browser control that records, in order, the calls the dialog layer
// makes on it that matter for its life: its site, its events, activation and
// teardown. It holds its client site as the OLE contract lets a control hold
// it, from SetClientSite(site) until SetClientSite(nullptr). Wine's real
// control lets its site go in Close already, so with it a teardown that never
// takes the site away, or takes it too early, looks the same as a right one.
class RecordingBrowser final : public IWebBrowser2,
                               public IOleObject,
                               public IOleInPlaceObject,
                               public IConnectionPointContainer
{
    KESTREL_REFCOUNT()

public:
    RecordingBrowser();

    // One line per call: "SetClientSite(site)", "SetClientSite(null)",
    // "Advise", "Unadvise", "DoVerb", "SetObjectRects", "InPlaceDeactivate",
    // "UIDeactivate", "Close", "Navigate".
    std::vector<std::string> calls;
    IOleClientSite* Site() const { return m_spSite.Get(); }
    FakeConnectionPoint* Events() const { return m_spEvents.Get(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;

    // IOleObject
    HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* pClientSite) override;
    HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** ppClientSite) override;
    HRESULT STDMETHODCALLTYPE Close(DWORD dwSaveOption) override;
    HRESULT STDMETHODCALLTYPE DoVerb(LONG iVerb, LPMSG lpmsg, IOleClientSite* pActiveSite,
                                     LONG lindex, HWND hwndParent, LPCRECT lprcPosRect) override;
    KESTREL_OLEOBJECT_STUBS()

    // IOleInPlaceObject
    HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override;
    HRESULT STDMETHODCALLTYPE UIDeactivate() override;
    HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT lprcPosRect, LPCRECT lprcClipRect) override;
    KESTREL_STUB(GetWindow, (HWND*))
    KESTREL_STUB(ContextSensitiveHelp, (WINBOOL))
    KESTREL_STUB(ReactivateAndUndo, ())

    // IConnectionPointContainer
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;
    KESTREL_STUB(EnumConnectionPoints, (IEnumConnectionPoints**))

    // IWebBrowser2: only Navigate and get_Document are the layer's.
    KESTREL_DISPATCH_STUBS()
    KESTREL_STUB(Invoke, (DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*))
    HRESULT STDMETHODCALLTYPE Navigate(BSTR URL, VARIANT* Flags, VARIANT* TargetFrameName,
                                       VARIANT* PostData, VARIANT* Headers) override;
    HRESULT STDMETHODCALLTYPE get_Document(IDispatch** ppDisp) override;
    KESTREL_STUB(GoBack, ())
    KESTREL_STUB(GoForward, ())
    KESTREL_STUB(GoHome, ())
    KESTREL_STUB(GoSearch, ())
    KESTREL_STUB(Refresh, ())
    KESTREL_STUB(Refresh2, (VARIANT*))
    KESTREL_STUB(Stop, ())
    KESTREL_STUB(get_Application, (IDispatch**))
    KESTREL_STUB(get_Parent, (IDispatch**))
    KESTREL_STUB(get_Container, (IDispatch**))
    KESTREL_STUB(get_TopLevelContainer, (VARIANT_BOOL*))
    KESTREL_STUB(get_Type, (BSTR*))
    KESTREL_STUB(get_Left, (LONG*))
    KESTREL_STUB(put_Left, (LONG))
    KESTREL_STUB(get_Top, (LONG*))
    KESTREL_STUB(put_Top, (LONG))
    KESTREL_STUB(get_Width, (LONG*))
    KESTREL_STUB(put_Width, (LONG))
    KESTREL_STUB(get_Height, (LONG*))
    KESTREL_STUB(put_Height, (LONG))
    KESTREL_STUB(get_LocationName, (BSTR*))
    KESTREL_STUB(get_LocationURL, (BSTR*))
    KESTREL_STUB(get_Busy, (VARIANT_BOOL*))
    KESTREL_STUB(Quit, ())
    KESTREL_STUB(ClientToWindow, (int*, int*))
    KESTREL_STUB(PutProperty, (BSTR, VARIANT))
    KESTREL_STUB(GetProperty, (BSTR, VARIANT*))
    KESTREL_STUB(get_Name, (BSTR*))
    KESTREL_STUB(get_HWND, (SHANDLE_PTR*))
    KESTREL_STUB(get_FullName, (BSTR*))
    KESTREL_STUB(get_Path, (BSTR*))
    KESTREL_STUB(get_Visible, (VARIANT_BOOL*))
    KESTREL_STUB(put_Visible, (VARIANT_BOOL))
    KESTREL_STUB(get_StatusBar, (VARIANT_BOOL*))
    KESTREL_STUB(put_StatusBar, (VARIANT_BOOL))
    KESTREL_STUB(get_StatusText, (BSTR*))
    KESTREL_STUB(put_StatusText, (BSTR))
    KESTREL_STUB(get_ToolBar, (int*))
    KESTREL_STUB(put_ToolBar, (int))
    KESTREL_STUB(get_MenuBar, (VARIANT_BOOL*))
    KESTREL_STUB(put_MenuBar, (VARIANT_BOOL))
    KESTREL_STUB(get_FullScreen, (VARIANT_BOOL*))
    KESTREL_STUB(put_FullScreen, (VARIANT_BOOL))
    KESTREL_STUB(Navigate2, (VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*))
    KESTREL_STUB(QueryStatusWB, (OLECMDID, OLECMDF*))
    KESTREL_STUB(ExecWB, (OLECMDID, OLECMDEXECOPT, VARIANT*, VARIANT*))
    KESTREL_STUB(ShowBrowserBar, (VARIANT*, VARIANT*, VARIANT*))
    KESTREL_STUB(get_ReadyState, (READYSTATE*))
    KESTREL_STUB(get_Offline, (VARIANT_BOOL*))
    KESTREL_STUB(put_Offline, (VARIANT_BOOL))
    KESTREL_STUB(get_Silent, (VARIANT_BOOL*))
    KESTREL_STUB(put_Silent, (VARIANT_BOOL))
    KESTREL_STUB(get_RegisterAsBrowser, (VARIANT_BOOL*))
    KESTREL_STUB(put_RegisterAsBrowser, (VARIANT_BOOL))
    KESTREL_STUB(get_RegisterAsDropTarget, (VARIANT_BOOL*))
    KESTREL_STUB(put_RegisterAsDropTarget, (VARIANT_BOOL))
    KESTREL_STUB(get_TheaterMode, (VARIANT_BOOL*))
    KESTREL_STUB(put_TheaterMode, (VARIANT_BOOL))
    KESTREL_STUB(get_AddressBar, (VARIANT_BOOL*))
    KESTREL_STUB(put_AddressBar, (VARIANT_BOOL))
    KESTREL_STUB(get_Resizable, (VARIANT_BOOL*))
    KESTREL_STUB(put_Resizable, (VARIANT_BOOL))

private:
    ~RecordingBrowser() = default;
    ComPtr<IOleClientSite> m_spSite;
    ComPtr<FakeConnectionPoint> m_spEvents;
};
