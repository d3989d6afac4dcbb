// Writes the program's icons: icon 128 from its pixel art, icon 131 by its rule,
// and the PNGs of icon 128 that the desktop's icon theme gets.
//   make-icons <vesk.txt> <output directory>
#include <exception>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "CIcoWriter.h"
#include "CIconImage.h"
#include "CPixelArt.h"
#include "CPngWriter.h"

namespace {
// Magenta with white dots: even rows all magenta; rows 1, 5, 9... white in the odd
// columns, rows 3, 7, 11... white in the even columns.
CIconImage PatternImage(int size) {
    CIconImage image(size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const bool white = y % 2 == 1 && x % 2 == (y % 4 == 1 ? 1 : 0);
            image.Set(x, y, white ? CIconImage::White : CIconImage::Magenta);
        }
    return image;
}

void Save(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make-icons <vesk.txt> <output directory>\n";
        return 2;
    }
    const std::string art = argv[1];
    const std::string dir = std::string(argv[2]) + "/";
    try {
        std::ifstream in(art);
        if (!in) throw std::runtime_error("cannot read " + art);
        std::vector<CIconImage> vesk;
        try {
            vesk = CPixelArt::Read(in);
        } catch (const std::exception& e) {
            throw std::runtime_error(art + ", " + e.what());
        }
        if (vesk.size() != 2 || vesk[0].Size() != 32 || vesk[1].Size() != 16)
            throw std::runtime_error(art + ": want a 32 x 32 image, then a 16 x 16 one");

        Save(dir + "vesk.ico", CIcoWriter::Write(vesk));
        Save(dir + "pattern.ico", CIcoWriter::Write({PatternImage(32), PatternImage(16)}));
        Save(dir + "vesk-noise-32.png", CPngWriter::Write(vesk[0]));
        Save(dir + "vesk-noise-16.png", CPngWriter::Write(vesk[1]));
    } catch (const std::exception& e) {
        std::cerr << "make-icons: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
