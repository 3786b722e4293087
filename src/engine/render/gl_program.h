#pragma once
// One compiled and linked GLSL program with cached uniform locations.
#include <string>
#include <unordered_map>

#include <epoxy/gl.h>
#include <glm/mat4x4.hpp>

namespace engine {

class GlProgram {
  public:
    // Throws std::runtime_error with the compiler log when a stage does not compile or link.
    GlProgram(const char* vertex, const char* fragment);
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    void Use() const { glUseProgram(id_); }
    GLint Uniform(const char* name);
    void Set(const char* name, const glm::mat4& m);
    void Set(const char* name, const glm::vec4& v);
    void Set(const char* name, const glm::vec3& v);
    void Set(const char* name, float v);
    void Set(const char* name, int v);

  private:
    GLuint id_ = 0;
    std::unordered_map<std::string, GLint> uniforms_;
};

}  // namespace engine
