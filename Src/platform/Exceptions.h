// The exceptions the platform layer raises. The program's own code raises and
// catches none; these pass through it to whoever started the failing call.
#pragma once

#include <windows.h>

class CException
{
public:
    virtual ~CException() = default;
};

// Memory ran out.
class CMemoryException : public CException
{
};

// A bad argument reached the platform; m_sc is the COM error code.
class COleException : public CException
{
public:
    explicit COleException(SCODE sc) noexcept : m_sc(sc) {}
    SCODE m_sc;
};

[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowOleException(SCODE sc);
