#pragma once

// What the sound switch shows while the sound is on, and hides once it is off.
class CIndicator {
public:
    virtual void Show() = 0;
    virtual void Hide() = 0;

protected:
    ~CIndicator() = default;
};
