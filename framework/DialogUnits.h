#pragma once

// Dialog units to pixels from the dialog font's own metrics, as on the classic
// platform: a horizontal unit is a quarter of the average character width, a vertical
// unit an eighth of the font height.
class DialogUnits {
public:
    DialogUnits(int avgCharWidth, int charHeight) : m_cx(avgCharWidth), m_cy(charHeight) {}

    // The average width from the width of "A".."Z""a".."z" laid out in one line,
    // rounded as the classic platform rounds it.
    static int AverageCharWidth(int widthOfAlphabet) { return (widthOfAlphabet / 26 + 1) / 2; }

    int ToPixelsX(int x) const { return MulDiv(x, m_cx, 4); }
    int ToPixelsY(int y) const { return MulDiv(y, m_cy, 8); }

    // a * b / c rounded half away from zero.
    static int MulDiv(int a, int b, int c) {
        const long long p = static_cast<long long>(a) * b;
        const long long half = c / 2;
        return static_cast<int>(p >= 0 ? (p + half) / c : (p - half) / c);
    }

private:
    int m_cx;
    int m_cy;
};
