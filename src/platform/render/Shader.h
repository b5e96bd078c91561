#pragma once
// A linked GL program built from GLSL bodies. Each body is written in the subset that GLSL 3.30
// core and GLSL ES 3.00 share; the version line (and precision for ES) is prepended here, so the
// same text runs on desktop and on phones.

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/render/Gl.h"

namespace lootvale::platform::render {

enum class GlslDialect { Core330, Es300 };

// The prefix for a shader stage: the version line, and default precisions for ES.
std::string ShaderPrefix(GlslDialect dialect);

class Shader {
public:
    Shader() = default;
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;
    Shader(Shader&& other) noexcept;
    Shader& operator=(Shader&& other) noexcept;

    // Compiles and links; on failure returns false and `error` holds the compiler's log, named
    // after `name`. Attribute and output locations come from layout qualifiers in the bodies.
    bool Build(std::string_view name, std::string_view vertexBody, std::string_view fragmentBody,
               std::string& error, GlslDialect dialect = GlslDialect::Core330);

    GLuint Id() const { return _program; }
    void Use() const { glUseProgram(_program); }

    // Uniform setters by name; a name the program does not use is ignored (location -1).
    GLint Location(const char* name);
    void Set(const char* name, int v) { glUniform1i(Location(name), v); }
    void Set(const char* name, float v) { glUniform1f(Location(name), v); }
    void Set(const char* name, glm::vec2 v) { glUniform2f(Location(name), v.x, v.y); }
    void Set(const char* name, glm::vec3 v) { glUniform3f(Location(name), v.x, v.y, v.z); }
    void Set(const char* name, glm::vec4 v) { glUniform4f(Location(name), v.x, v.y, v.z, v.w); }
    void Set(const char* name, const glm::mat4& m);

private:
    void Release();
    GLuint _program = 0;
    std::unordered_map<std::string, GLint> _locations;
};

}  // namespace lootvale::platform::render
