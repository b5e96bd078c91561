// Every shader program, written out as GLSL ES 3.00 (what phones compile) and as GLSL 3.30 core,
// compiled and linked by the reference compiler, glslangValidator. Independent of the GL driver
// on this machine, which may accept what a phone's would not.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <fstream>
#include <string>

#include "platform/render/Shader.h"
#include "platform/render/ShaderSources.h"
#include "support/TestWorld.h"

namespace lootvale::platform::render {
namespace {

std::string FindValidator() {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::filesystem::path candidate = std::filesystem::path(dirs.substr(start, end - start)) / "glslangValidator";
        std::error_code ec;
        if (end > start && std::filesystem::is_regular_file(candidate, ec)) return candidate.string();
        start = end + 1;
    }
    return {};
}

// Runs the command; its exit status, with standard output and error in `output`.
int RunCommand(const std::string& command, std::string& output) {
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    std::array<char, 4096> buffer{};
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
    int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Write(const std::filesystem::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
}

TEST(ShaderValidatorTest, EveryProgramCompilesAndLinksAsGlslEs300AndAs330Core) {
    const std::string validator = FindValidator();
    if (validator.empty())
        GTEST_SKIP() << "glslangValidator is not installed (Debian package glslang-tools; ./dev setup installs it)";
    testing::TempDir dir;
    struct Dialect {
        GlslDialect dialect;
        const char* tag;
    };
    for (Dialect d : {Dialect{GlslDialect::Es300, "es300"}, Dialect{GlslDialect::Core330, "core330"}}) {
        for (const glsl::Program& p : glsl::kPrograms) {
            SCOPED_TRACE(std::string(p.name) + " as " + d.tag);
            std::string stem = std::string(p.name) + "-" + d.tag;
            for (char& c : stem)
                if (c == ' ') c = '_';
            auto vert = dir.Path() / (stem + ".vert");
            auto frag = dir.Path() / (stem + ".frag");
            Write(vert, ShaderPrefix(d.dialect) + p.vertex);
            Write(frag, ShaderPrefix(d.dialect) + p.fragment);
            std::string output;
            // -l links the two stages, so an output the fragment stage reads but the vertex stage
            // does not write (or of another type) fails here as it would on the device.
            int status = RunCommand("'" + validator + "' -l '" + vert.string() + "' '" + frag.string() + "'", output);
            EXPECT_EQ(status, 0) << output;
        }
    }
}

TEST(ShaderValidatorTest, TheValidatorRejectsWhatAPhoneWouldReject) {
    // The check is only worth something if ES rules are enforced: an implicit int-to-float
    // conversion compiles on desktop GL and fails on ES.
    const std::string validator = FindValidator();
    if (validator.empty())
        GTEST_SKIP() << "glslangValidator is not installed (Debian package glslang-tools; ./dev setup installs it)";
    testing::TempDir dir;
    auto frag = dir.Path() / "implicit.frag";
    Write(frag, ShaderPrefix(GlslDialect::Es300) +
                    "layout(location = 0) out vec4 oColor;\nvoid main() { float x = 1; oColor = vec4(x); }\n");
    std::string output;
    EXPECT_NE(RunCommand("'" + validator + "' '" + frag.string() + "'", output), 0) << output;
}

}  // namespace
}  // namespace lootvale::platform::render
