// The receiving end of a page's events: HTML event maps, which route an event
// of the page to a member function of the dialog by the id of the element
// where the event started.
#pragma once

#include <windows.h>

#include <mshtml.h>
#include <mshtmdid.h>

#include "ComSupport.h"

class CDHtmlEventSink;

// A handler gets the element where the event started; S_OK tells the page
// that the event was handled.
typedef HRESULT (CDHtmlEventSink::*DHEVTFUNC)(IHTMLElement* pElement);

enum DHtmlEventMapEntryType
{
    DHTMLEVENTMAPENTRY_NAME,    // the event's source element has the id szName
    DHTMLEVENTMAPENTRY_CLASS,   // its class name is szName (not routed by this layer)
    DHTMLEVENTMAPENTRY_TAG,     // its tag is szName (not routed by this layer)
    DHTMLEVENTMAPENTRY_ELEMENT, // events of one element, on a sink of its own (not routed)
    DHTMLEVENTMAPENTRY_CONTROL, // events of a control on the page (not routed)
    DHTMLEVENTMAPENTRY_END      // ends the table
};

struct DHtmlEventMapEntry
{
    DHtmlEventMapEntryType nType;
    DISPID dispId;
    LPCWSTR szName;
    DHEVTFUNC pfnEventFunc;
};

// In the class: declares the map. The table is one static constant, so every
// call returns the same rows.
#define DECLARE_DHTML_EVENT_MAP()                                                                  \
public:                                                                                            \
    const DHtmlEventMapEntry* GetDHtmlEventMap() override;

#define BEGIN_DHTML_EVENT_MAP(className)                                                           \
    const DHtmlEventMapEntry* className::GetDHtmlEventMap()                                        \
    {                                                                                              \
        using theClass [[maybe_unused]] = className;                                               \
        static const DHtmlEventMapEntry _dhtmlEventEntries[] = {

// A row for the event dispid of the element with the id elemName.
#define DHTML_EVENT(dispid, elemName, memberFxn)                                                   \
    {DHTMLEVENTMAPENTRY_NAME, dispid, elemName, static_cast<DHEVTFUNC>(&theClass::memberFxn)},

#define DHTML_EVENT_ONCLICK(elemName, memberFxn)                                                   \
    DHTML_EVENT(DISPID_HTMLELEMENTEVENTS_ONCLICK, elemName, memberFxn)

#define END_DHTML_EVENT_MAP()                                                                      \
    {                                                                                              \
        DHTMLEVENTMAPENTRY_END, 0, nullptr, nullptr                                                \
    }                                                                                              \
    }                                                                                              \
    ;                                                                                              \
    return _dhtmlEventEntries;                                                                     \
    }

// The IDispatch that a connection point of the page calls. It is a part of its
// dialog, which the dialog's owner destroys, not COM: the count only records
// how many holders the page has, and nothing is deleted when it falls to zero.
class CDHtmlSinkHandler : public CDispatchWithoutTypeInfo
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

protected:
    // riidEvents: the dispinterface the sink is connected as.
    explicit CDHtmlSinkHandler(REFIID riidEvents) noexcept : m_iidEvents(riidEvents) {}
    virtual ~CDHtmlSinkHandler() = default;
    CDHtmlSinkHandler(const CDHtmlSinkHandler&) = delete;
    CDHtmlSinkHandler& operator=(const CDHtmlSinkHandler&) = delete;

private:
    IID m_iidEvents;
    LONG m_cRef = 0;
};

// The sink for the page document's events (HTMLDocumentEvents). Every event
// that bubbles up to the document reaches Invoke, which offers it to the hook
// and then to the map.
class CDHtmlEventSink : public CDHtmlSinkHandler
{
public:
    virtual const DHtmlEventMapEntry* GetDHtmlEventMap() = 0;
    // The page document, with a reference for the caller; a failure and null
    // when there is none.
    virtual HRESULT GetDHtmlDocument(IHTMLDocument2** pphtmlDoc) = 0;

    // Sees each event before the map does; TRUE when it took the event, with
    // the answer for the page in *phr. This one declines every event.
    virtual BOOL DHtmlEventHook(HRESULT* phr, DISPID dispIdMember, DISPPARAMS* pDispParams,
                                VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr);

    // DISP_E_MEMBERNOTFOUND when no row takes the event; else the handler's
    // answer.
    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                                     DISPPARAMS* pDispParams, VARIANT* pVarResult,
                                     EXCEPINFO* pExcepInfo, UINT* puArgErr) override;

protected:
    CDHtmlEventSink() noexcept;
};
