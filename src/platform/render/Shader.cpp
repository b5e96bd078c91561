/*
 * Turns GLSL bodies into a linked program and hands uniform values to it. Build puts the dialect's
 * prefix before each body, compiles both stages and links them, and stores the program only when
 * all of that succeeds. Setters look a name up through Location, which remembers the answer until
 * Release. They write to whichever program is current in GL, so Use must come before Set.
 */
#include "platform/render/Shader.h"

#include <glm/gtc/type_ptr.hpp>
#include <vector>

namespace lootvale::platform::render {

std::string TakeGlErrors() {
    std::string out;
    // glGetError can keep reporting an error when no context is usable, so the count stops the
    // loop from running forever.
    for (int guard = 0; guard < 16; ++guard) {
        GLenum e = glGetError();
        if (e == GL_NO_ERROR) break;
        if (!out.empty()) out += ", ";
        switch (e) {
            case GL_INVALID_ENUM:
                out += "GL_INVALID_ENUM";
                break;
            case GL_INVALID_VALUE:
                out += "GL_INVALID_VALUE";
                break;
            case GL_INVALID_OPERATION:
                out += "GL_INVALID_OPERATION";
                break;
            case GL_INVALID_FRAMEBUFFER_OPERATION:
                out += "GL_INVALID_FRAMEBUFFER_OPERATION";
                break;
            case GL_OUT_OF_MEMORY:
                out += "GL_OUT_OF_MEMORY";
                break;
            default:
                out += "GL error " + std::to_string(e);
        }
    }
    return out;
}

std::string ShaderPrefix(GlslDialect dialect) {
    // GLSL wants the version line before anything else, which is why the bodies carry none. ES has
    // no default precision for floats in fragment shaders or for sampler2DShadow, so both are
    // given here.
    if (dialect == GlslDialect::Es300)
        return "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp "
               "sampler2DShadow;\n";
    return "#version 330 core\n";
}

namespace {

GLuint Compile(GLenum stage, const std::string& source, std::string& log) {
    GLuint s = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &length);
        // At least one zeroed byte, so an empty log still reads as an empty string.
        std::vector<char> buffer(static_cast<size_t>(length > 0 ? length : 1));
        glGetShaderInfoLog(s, static_cast<GLsizei>(buffer.size()), nullptr, buffer.data());
        log = buffer.data();
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

Shader::~Shader() { Release(); }

Shader::Shader(Shader&& other) noexcept : _program(other._program), _locations(std::move(other._locations)) {
    // A zero program makes the moved-from object's Release skip the delete, so the program keeps a
    // single owner.
    other._program = 0;
}

Shader& Shader::operator=(Shader&& other) noexcept {
    if (this != &other) {
        Release();
        _program = other._program;
        _locations = std::move(other._locations);
        other._program = 0;
    }
    return *this;
}

void Shader::Release() {
    if (_program) glDeleteProgram(_program);
    _program = 0;
    _locations.clear();
}

bool Shader::Build(std::string_view name, std::string_view vertexBody, std::string_view fragmentBody,
                   std::string& error, GlslDialect dialect) {
    // Released before compiling, so after a failed rebuild Id() is 0 rather than the previous
    // program.
    Release();
    std::string prefix = ShaderPrefix(dialect);
    std::string log;
    GLuint vs = Compile(GL_VERTEX_SHADER, prefix + std::string(vertexBody), log);
    if (!vs) {
        error = "shader " + std::string(name) + " (vertex): " + log;
        return false;
    }
    GLuint fs = Compile(GL_FRAGMENT_SHADER, prefix + std::string(fragmentBody), log);
    if (!fs) {
        glDeleteShader(vs);
        error = "shader " + std::string(name) + " (fragment): " + log;
        return false;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // Attached shaders are only marked here; GL frees them once the program goes, which covers the
    // failed link too.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(p, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> buffer(static_cast<size_t>(length > 0 ? length : 1));
        glGetProgramInfoLog(p, static_cast<GLsizei>(buffer.size()), nullptr, buffer.data());
        glDeleteProgram(p);
        error = "shader " + std::string(name) + " (link): " + buffer.data();
        return false;
    }
    _program = p;
    return true;
}

GLint Shader::Location(const char* name) {
    auto it = _locations.find(name);
    if (it != _locations.end()) return it->second;
    GLint loc = glGetUniformLocation(_program, name);
    // A missing name is stored as -1 as well, so GL is asked once per name.
    _locations.emplace(name, loc);
    return loc;
}

void Shader::Set(const char* name, const glm::mat4& m) {
    glUniformMatrix4fv(Location(name), 1, GL_FALSE, glm::value_ptr(m));
}

}  // namespace lootvale::platform::render
