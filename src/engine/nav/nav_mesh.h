#pragma once
// A baked navigation mesh (Recast) with its queries (Detour): nearest point, paths.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/nav/nav_geometry.h"

class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;

namespace engine {

struct NavBakeSettings {
    float cellSize = 0.2f;
    float cellHeight = 0.1f;
    float agentRadius = 0.5f;
    float agentHeight = 2.0f;
    float agentMaxClimb = 0.4f;
    float agentMaxSlope = 45.0f;  // degrees
    float regionMinSize = 8.0f;   // cells per side
    float regionMergeSize = 20.0f;
    float edgeMaxLength = 12.0f;
    float edgeMaxError = 1.3f;
    float detailSampleDistance = 6.0f;  // in cells
    float detailSampleMaxError = 1.0f;  // in cell heights
};

struct NavPath {
    std::vector<glm::vec3> corners;  // from the start point to the (possibly clamped) end
    bool complete = false;           // false when the end cannot be reached and the path stops short
};

class NavMesh {
  public:
    // Bakes the geometry; throws std::runtime_error naming the failed stage.
    static std::unique_ptr<NavMesh> Bake(const NavGeometry& geometry, const NavBakeSettings& settings = {});
    ~NavMesh();

    // Nearest point of the mesh, over all areas, no farther than `maxDistance` from `point`.
    std::optional<glm::vec3> SamplePosition(glm::vec3 point, float maxDistance) const;
    // Straight path between two points, each first moved onto the mesh; nullopt when either is off it.
    std::optional<NavPath> CalculatePath(glm::vec3 from, glm::vec3 to) const;
    int polygonCount() const;
    const NavBakeSettings& settings() const { return settings_; }

    dtNavMesh* detourMesh() const { return mesh_; }
    dtNavMeshQuery* query() const { return query_; }
    const dtQueryFilter& filter() const { return *filter_; }

    // Polygon under or near a point, searched within `halfExtents`; 0 when none.
    unsigned int NearestPoly(glm::vec3 point, glm::vec3 halfExtents, glm::vec3* nearest) const;

  private:
    NavMesh() = default;
    dtNavMesh* mesh_ = nullptr;
    dtNavMeshQuery* query_ = nullptr;
    std::unique_ptr<dtQueryFilter> filter_;
    NavBakeSettings settings_;
};

}  // namespace engine
