#pragma once

// The "Preview" window, where the selected asset is previewed. No asset kind has a preview yet, so it shows
// that nothing is previewed.
class PreviewWindow
{
public:
    void update();

    bool visible = true;
};

extern PreviewWindow* previewWindow;
