#pragma once

#include <string>

class ProgressDialog;

// The "Navigation" window: edits the navigation manager's ten build settings, deletes the open scene's navigation
// mesh ("Clear NavMesh") and bakes a new one ("Build NavMesh") with a progress window, then shows how it went.
class NavigationWindow
{
public:
    NavigationWindow();
    ~NavigationWindow();
    NavigationWindow(const NavigationWindow&) = delete;
    NavigationWindow& operator=(const NavigationWindow&) = delete;

    void update();
    // Deletes the scene's ".navmesh" file when there is one and frees the loaded navigation mesh.
    void clearNavMesh();
    // The build action, run after the frame: shows the overlay, bakes with progress and keeps the outcome.
    void buildNavMesh();
    void reportProgress(int percent, int total, int done);

    bool visible = true;
    // Mirrors of the navigation manager's settings, copied from it whenever a scene opens.
    float walkableSlopeAngle = 0.0f;     // degrees
    float walkableHeight = 0.0f;         // world units
    float walkableClimb = 0.0f;          // world units
    float walkableRadius = 0.0f;         // world units
    float maxEdgeLength = 0.0f;          // world units
    float maxSimplificationError = 0.0f; // cells
    float minRegionArea = 0.0f;          // cells
    float mergeRegionArea = 0.0f;        // cells
    float cellSize = 0.0f;               // world units
    float cellHeight = 0.0f;             // world units
    // The last build's outcome as the window shows it; empty before the first build.
    std::string lastResult;
    bool lastBuildFailed = false;
};

extern NavigationWindow* navigationWindow;
extern ProgressDialog* navMeshProgressDialog;
