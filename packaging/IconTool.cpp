// Build-time tool: writes the application icon as a PNG from the content's icon set.
//   lootvale_icon --content DIR --size N --out FILE
#include <cstdlib>
#include <iostream>
#include <string>

#include "platform/Content.h"
#include "platform/PlatformTypes.h"
#include "platform/render/AppIcon.h"

int main(int argc, char** argv) {
    using namespace lootvale::platform;
    std::string content, out;
    int size = 0;
    // Options are read in pairs, so a trailing flag without a value is not looked at: with `--size
    // 64 --out`, `out` stays empty and the usage text is printed.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string flag = argv[i];
        if (flag == "--content") content = argv[i + 1];
        else if (flag == "--out") out = argv[i + 1];
        else if (flag == "--size") size = std::atoi(argv[i + 1]);
        else {
            std::cerr << "lootvale_icon: unknown option " << flag << "\n";
            return 2;
        }
    }
    // atoi gives 0 for text that is not a number, so `--size big` ends here too.
    if (content.empty() || out.empty() || size <= 0) {
        std::cerr << "usage: lootvale_icon --content DIR --size N --out FILE\n";
        return 2;
    }
    try {
        RegisterPlatformTypes();
        Content c(content);
        std::string error;
        render::Bitmap icon = render::ComposeAppIcon(render::IconAtlas::LoadSpecs(c), size, error);
        // A failed drawing or write exits with 1, while bad content exits with 2 below, so a build
        // can tell them apart.
        if (icon.Empty() || !render::SavePng(out, icon, error)) {
            std::cerr << "lootvale_icon: " << out << ": " << error << "\n";
            return 1;
        }
    } catch (const ContentError& e) {
        std::cerr << "lootvale_icon: " << e.what() << "\n";
        return 2;
    }
    return 0;
}
