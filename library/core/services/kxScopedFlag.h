#pragma once
// A busy flag set for the length of a scope and cleared on every way out of it,
// errors included.
namespace kx {

class ScopedFlag {
public:
    explicit ScopedFlag(bool &flag) : m_flag(flag) { m_flag = true; }
    ~ScopedFlag() { m_flag = false; }
    ScopedFlag(const ScopedFlag &) = delete;
    ScopedFlag &operator=(const ScopedFlag &) = delete;

private:
    bool &m_flag;
};

} // namespace kx
