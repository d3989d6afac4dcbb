#include "CPixelArt.h"

#include <array>
#include <sstream>
#include <stdexcept>

namespace {
[[noreturn]] void Fail(int line, const std::string& what) {
    throw std::runtime_error("line " + std::to_string(line) + ": " + what);
}
}  // namespace

std::vector<CIconImage> CPixelArt::Read(std::istream& in) {
    std::array<int, 256> colours;
    colours.fill(-2);  // not defined
    colours[static_cast<unsigned char>('.')] = CIconImage::Transparent;

    std::vector<CIconImage> images;
    int row = 0;  // next row of images.back() to read
    int lineNumber = 0;
    std::string line;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();  // a CRLF checkout
        if (!images.empty() && row < images.back().Size()) {
            CIconImage& image = images.back();
            if (static_cast<int>(line.size()) != image.Size())
                Fail(lineNumber, "row of " + std::to_string(line.size()) + " pixels, want " +
                                     std::to_string(image.Size()));
            for (int x = 0; x < image.Size(); ++x) {
                const char pixel = line[static_cast<std::size_t>(x)];
                const int colour = colours[static_cast<unsigned char>(pixel)];
                if (colour == -2) Fail(lineNumber, std::string("no colour for '") + pixel + "'");
                image.Set(x, row, colour);
            }
            ++row;
            continue;
        }
        std::istringstream words(line);
        std::string keyword;
        if (!(words >> keyword) || keyword[0] == '#') continue;
        if (keyword == "colour") {
            std::string name;
            int index = -1;
            if (!(words >> name >> index) || name.size() != 1 || index < 0 || index > 15)
                Fail(lineNumber, "want: colour <char> <0-15>");
            if (name == ".") Fail(lineNumber, "'.' is transparent");
            colours[static_cast<unsigned char>(name[0])] = index;
        } else if (keyword == "image") {
            int size = 0;
            if (!(words >> size) || size < 1 || size > 256) Fail(lineNumber, "want: image <1-256>");
            images.emplace_back(size);
            row = 0;
        } else {
            Fail(lineNumber, "unknown keyword '" + keyword + "'");
        }
    }
    if (!images.empty() && row < images.back().Size())
        Fail(lineNumber, "image ends after " + std::to_string(row) + " rows");
    return images;
}
