#pragma once
// What every named mesh must be: finite triangles with unit normals, sized for the arena's
// one-unit grid, built once and shared.
#include <cmath>
#include <initializer_list>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include "engine/render/mesh_builder.h"

namespace meshtest {

inline void ExpectWellFormedMeshes(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        SCOPED_TRACE(name);
        engine::MeshPtr m = engine::meshes::ByName(name);
        ASSERT_NE(m, nullptr);
        ASSERT_GT(m->vertices.size(), 0u);
        EXPECT_EQ(m->vertices.size() % 3, 0u);
        for (const auto& v : m->vertices) {
            ASSERT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y) &&
                        std::isfinite(v.position.z));
            EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-3);
        }
        EXPECT_LE(m->boundsMax.y - m->boundsMin.y, 2.0f);
        EXPECT_EQ(engine::meshes::ByName(name), m) << "built once, shared";
    }
}

}  // namespace meshtest
