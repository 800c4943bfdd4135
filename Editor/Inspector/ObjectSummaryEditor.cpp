#include "Editor/Inspector/ObjectSummaryEditor.h"

#include "Editor/AssetEditors/ParticleSystemEditor2.h"

#include "Editor/Inspector/Property.h"
#include "Editor/Inspectors/CameraEditor2.h"
#include "Editor/Inspectors/EntityEditor.h"
#include "Editor/Inspectors/LightEditor2.h"
#include "Editor/Inspectors/UIElementEditor2.h"

#include <OgreMovableObject.h>
#include <OgreSceneNode.h>

ObjectSummaryEditor::ObjectSummaryEditor(InspectorPanel kind) : kind(kind)
{
    name = panelName(kind);
}

std::string ObjectSummaryEditor::panelName(InspectorPanel kind)
{
    switch (kind)
    {
    case InspectorPanel::Entity:
        return "EntityEditor";
    case InspectorPanel::Light:
        return "LightEditor";
    case InspectorPanel::Camera:
        return "CameraEditor";
    case InspectorPanel::ParticleSystem:
        return "ParticleSystemEditor";
    case InspectorPanel::UICanvas:
        return "UICanvasEditor";
    case InspectorPanel::UIButton:
        return "UIButtonEditor";
    case InspectorPanel::UIText:
        return "UITextEditor";
    case InspectorPanel::UIImage:
        return "UIImageEditor";
    case InspectorPanel::None:
    case InspectorPanel::Object:
        break;
    }
    return "ObjectEditor";
}

void ObjectSummaryEditor::init(std::vector<Ogre::SceneNode*> nodes)
{
    ObjectEditor2::init(std::move(nodes));
    if (sceneNodes.empty())
        return;
    for (Ogre::MovableObject* attached : sceneNodes.front()->getAttachedObjects())
        addProperty(new Property(this, attached->getMovableType()));
}

ObjectEditor2* createObjectPanel(const std::vector<Ogre::SceneNode*>& selection)
{
    // The kind once: finding it walks the whole selection.
    const InspectorPanel kind = chooseInspectorPanel(selection);
    const bool widgetKind = kind == InspectorPanel::UICanvas || kind == InspectorPanel::UIButton ||
                            kind == InspectorPanel::UIText || kind == InspectorPanel::UIImage;
    if (widgetKind)
        if (ObjectEditor2* uiPanel = createUIElementPanel(selection))
            return uiPanel;
    ObjectEditor2* panel = nullptr;
    switch (kind)
    {
    case InspectorPanel::Object:
        panel = new ObjectEditor2();
        break;
    case InspectorPanel::Entity:
        panel = new EntityEditor();
        break;
    case InspectorPanel::Camera:
        panel = new CameraEditor2();
        break;
    case InspectorPanel::Light:
        panel = new LightEditor2();
        break;
    case InspectorPanel::ParticleSystem:
        panel = new ParticleSystemEditor2();
        break;
    default:
        panel = new ObjectSummaryEditor(kind);
        break;
    }
    panel->init(selection);
    return panel;
}
