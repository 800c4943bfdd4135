#include "Editor/Project/ProgressDialog.h"

#include "Editor/Shell/MainWindow.h"
#include "Editor/Shell/Redraw.h"

#include <OgreRoot.h>
#include <imgui.h>

namespace
{
const float DIALOG_WIDTH = 300.0f;  // pixels
const float DIALOG_HEIGHT = 180.0f; // pixels

}

void ProgressDialog::show()
{
    visible = true;
    fraction = 0.0f;
    Redraw::request();
}

void ProgressDialog::hide()
{
    visible = false;
    Redraw::request();
}

void ProgressDialog::setStatusText(std::string text)
{
    statusText = std::move(text);
}

void ProgressDialog::setTitle(std::string text)
{
    title = std::move(text);
}

bool ProgressDialog::setProgress(float value)
{
    fraction = value;
    if (mainWindow)
        return mainWindow->renderProgressFrame();
    Ogre::Root* root = Ogre::Root::getSingletonPtr();
    return root && root->renderOneFrame();
}

std::string ProgressDialog::displayedStatus(const std::string& status)
{
    std::string text;
    text.reserve(status.size());
    for (size_t at = 0; at < status.size(); ++at)
    {
        text += status[at];
        if (status[at] == '%' && at + 1 < status.size() && status[at + 1] == '%')
            ++at;
    }
    return text;
}

void ProgressDialog::update()
{
    if (!visible)
        return;
    // Its owner's work may report progress between turns of the run loop.
    Redraw::request(1);
    const ImVec2 windowSize = mainWindow ? mainWindow->getWindowSize() : ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowSize(ImVec2(DIALOG_WIDTH, DIALOG_HEIGHT), ImGuiCond_Always);
    // The centre goes to the point half a dialog up and left of the editor's centre, as the dialog always sat.
    ImGui::SetNextWindowPos(ImVec2(windowSize.x * 0.5f - DIALOG_WIDTH * 0.5f, windowSize.y * 0.5f - DIALOG_HEIGHT * 0.5f),
                            ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    // ImGui 1.86 has no docking, so there is no docking flag to refuse.
    ImGui::Begin(title.c_str(), nullptr, ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse);
    ImGui::TextUnformatted(displayedStatus(statusText).c_str());
    ImGui::ProgressBar(fraction, ImVec2(-1.0f, 0.0f));
    ImGui::Button("Cancel");
    ImGui::End();
}
