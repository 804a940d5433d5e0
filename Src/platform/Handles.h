// Owners for handles whose closing the program is free to tie to a scope.
// Where the program's rules fix the moment a handle is closed (the detector's
// setup key, closed by the check function), it is closed by hand instead.
#pragma once

#include <windows.h>

// Holds one handle of the kind that CloseFn closes, and closes it when the
// holder goes; null holds nothing. The result of CloseFn is not looked at.
template <typename H, auto CloseFn> class ScopedHandle
{
public:
    ScopedHandle() noexcept = default;
    // Takes over a handle that the caller has opened.
    explicit ScopedHandle(H h) noexcept : m_h(h) {}
    ScopedHandle(ScopedHandle&& src) noexcept : m_h(src.Detach()) {}
    ScopedHandle& operator=(ScopedHandle&& src) noexcept
    {
        if (this != &src)
            Reset(src.Detach());
        return *this;
    }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    ~ScopedHandle() { Reset(); }

    // Closes what is held and holds h instead.
    void Reset(H h = H()) noexcept
    {
        if (m_h != H())
            CloseFn(m_h);
        m_h = h;
    }
    // Gives the handle back to the caller, who closes it.
    H Detach() noexcept
    {
        H h = m_h;
        m_h = H();
        return h;
    }

    H Get() const noexcept { return m_h; }
    explicit operator bool() const noexcept { return m_h != H(); }

private:
    H m_h = H();
};

using ScopedKey = ScopedHandle<HKEY, &RegCloseKey>;
