#pragma once

#include <cstdint>

// The time of day that the sleep timer counts on, in microseconds: the framework's wall
// clock in the program, a fake one in the tests.
class CWallClock {
public:
    virtual std::int64_t Now() const = 0;

protected:
    ~CWallClock() = default;
};
