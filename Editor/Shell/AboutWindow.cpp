/*
 * Shows a fixed-size dialog with logo, version and web link. show() does the slow work once,
 * fetching the texture and formatting the version, and update() then draws from those fields each
 * frame until Close clears the flag. A click on the link goes through a replaceable callback,
 * which by default starts a helper program.
 */
#include "Editor/Shell/AboutWindow.h"

#include "Platform/ChildProcess.h"

#include <OgreTextureManager.h>
#include <imgui.h>

#include <cstdint>
#include <sstream>
#include <vector>

const char* const AboutWindow::webAddress = "https://orvikengine.org/";

AboutWindow::AboutWindow()
{
    openLink = [](const std::string& address) {
        // xdg-open returns once it has handed the address on; its output says nothing the user needs.
        Platform::ChildProcess::run("xdg-open", {address}, [](const std::string&) {});
    };
}

std::string AboutWindow::versionText(const std::string& version)
{
    std::vector<unsigned long> parts;
    std::istringstream in(version);
    std::string part;
    while (std::getline(in, part, '.'))
    {
        // The length and digit tests must come before stoul, which throws on text without digits
        // and on numbers too large for it.
        if (part.empty() || part.size() > 5 || part.find_first_not_of("0123456789") != std::string::npos ||
            std::stoul(part) > 65535 || parts.size() == 4)
            return "0.0.0.0";
        parts.push_back(std::stoul(part));
    }
    if (parts.empty())
        return "0.0.0.0";
    parts.resize(4, 0);
    return std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[2]) + "." +
           std::to_string(parts[3]);
}

void AboutWindow::show()
{
    // Cleared first, so that a failed load leaves 0 and update() draws no image.
    logo = 0;
    if (Ogre::TextureManager* textures = Ogre::TextureManager::getSingletonPtr())
    {
        try
        {
            logo = textures->load("Logo.png", "Editor", Ogre::TEX_TYPE_2D, Ogre::MIP_DEFAULT, 1.0f)->getHandle();
        }
        catch (const Ogre::Exception&)
        {
            // Without the logo the window shows its text alone; OGRE's log names the missing file.
        }
    }
    visible = true;
    version = versionText(ORVIK_VERSION);
}

void AboutWindow::update()
{
    if (!visible)
        return;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowSize(ImVec2(300, 210), ImGuiCond_Always);
    // The pivot of 0.5 puts the window's middle, not its corner, at the display's centre. It is
    // placed only on appearing, so the user can move it afterwards.
    ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, display.y * 0.5f), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    if (ImGui::Begin("About Orvik Engine", nullptr, ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse))
    {
        if (logo)
            ImGui::Image(reinterpret_cast<ImTextureID>(uintptr_t(logo)), ImVec2(64, 64));
        ImGui::TextUnformatted("Orvik Engine, version");
        ImGui::SameLine();
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.9f, 0.9f, 0.0f, 1.0f));
        ImGui::TextUnformatted(version.c_str());
        ImGui::PopStyleColor();

        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(linkColor[0], linkColor[1], linkColor[2], linkColor[3]));
        ImGui::TextUnformatted(webAddress);
        ImGui::PopStyleColor();
        const bool overLink = ImGui::IsItemHovered();
        const float shade = overLink ? 0.7f : 0.4f;
        // The text is already drawn by now, so the new shade shows from the next frame.
        linkColor[0] = linkColor[1] = shade;
        if (overLink && ImGui::IsMouseClicked(0) && openLink)
            openLink(webAddress);

        if (ImGui::Button("Close"))
            visible = false;
    }
    ImGui::End();
}
