#pragma once
// Settings applied statement by statement: one that the device or its driver
// does not take this time leaves the others applied; the first failure is
// raised once every one was tried.
#include "kxError.h"

#include <functional>
#include <initializer_list>
#include <optional>

namespace kx {

inline void applyEach(std::initializer_list<std::function<void()>> steps) {
    std::optional<Error> failure;
    for (const std::function<void()> &step : steps) {
        try {
            step();
        } catch (const Error &e) {
            if (!failure)
                failure = e;
        }
    }
    if (failure)
        throw *failure;
}

} // namespace kx
