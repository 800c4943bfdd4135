#pragma once

// The "Navigation" window: the open scene's navigation-mesh build settings (baking comes with the navigation
// mesh build).
class NavigationWindow
{
public:
    void update();

    bool visible = true;
    float walkableSlopeAngle = 45.0f;    // degrees
    float walkableHeight = 2.0f;         // world units
    float walkableClimb = 3.9f;          // world units
    float walkableRadius = 1.6f;         // world units
    float maxEdgeLength = 12.0f;         // world units
    float maxSimplificationError = 3.0f; // cells
    float minRegionArea = 4.0f;          // cells
    float mergeRegionArea = 20.0f;       // cells
    float cellSize = 1.0f;               // world units
    float cellHeight = 0.2f;             // world units
};

extern NavigationWindow* navigationWindow;
