/*
 * Hosts a plug-in that draws its own editor. open makes a transparent frame of zero size, asks the
 * plug-in to show its GUI in the parent window, pushes every parameter value to it, and takes the
 * size from the plug-in's answer. close sends the close message, ends any gestures still open and
 * drops the frame. The connector methods keep a depth count per parameter id in m_openEdits, so
 * nested begin and end calls from the GUI collapse into one beginEdit and endEdit pair. open,
 * close and the destructor all use releaseFrame, so it may run several times.
 */
#include "SorbelCustomView.h"

#include "vst3/moduleentry.h"

#include <algorithm>
#include <cmath>

namespace Steinberg {
namespace Vst {
namespace Vodu2VST3 {

CSorbelCustomView::CSorbelCustomView(EditController* controller, ViewRect* size)
    : CVSTParameterConnector(), VSTGUIEditor(controller, size)
{
}

CSorbelCustomView::~CSorbelCustomView()
{
    // A host that releases the view without removing it: the plug-in's GUI must not keep
    // calling a connector that is gone.
    if (m_guiOpen)
        CSorbelCustomView::close();
    // close has already released the frame when it ran, so this call returns early in that case.
    releaseFrame();
}

VSTGUI_VIEW_INFO CSorbelCustomView::ownGuiMessage(uint32_t message, void* window) const
{
    // The block is zero-initialised, so every field not set here reaches the plug-in as zero or
    // null.
    VSTGUI_VIEW_INFO info{};
    info.message = message;
    info.window = window;
    info.moduleHandle = moduleHandle;
    return info;
}

bool PLUGIN_API CSorbelCustomView::open(void* parent, const VSTGUI::PlatformType& platformType)
{
    // Opened again without a close in between: the earlier GUI is closed first.
    if (m_guiOpen)
        close();
    // A frame left behind by an earlier failed open is released here before the new one replaces
    // it.
    releaseFrame();
    // The frame stays empty and is not opened on the parent: the plug-in draws into the parent.
    frame = new VSTGUI::CFrame(VSTGUI::CRect(0, 0, 0, 0), this);
    frame->setTransparency(true);
    frame->enableTooltips(true);
    // The frame already exists at this point, so a false return still leaves it to the next open,
    // close or destructor.
    if (!m_plugIn)
        return false;

    systemWindow = parent;
    VSTGUI_VIEW_INFO info = ownGuiMessage(VIEW_MSG_OPEN_OWN_GUI, parent);
    info.editor = static_cast<VSTGUIEditor*>(this);
    info.platformType = static_cast<int32_t>(platformType);
    info.paramConnector = this;
    // On a refusal m_guiOpen stays false, so the destructor will not send a close message.
    if (!m_plugIn->showGUI(&info)) {
        systemWindow = nullptr;
        return false;
    }
    m_guiOpen = true;
    // Values are pushed only after showGUI succeeds, because the GUI does not exist before that.
    syncGUIToParams();
    // guiWidth and guiHeight hold the plug-in's answer, written into the same block that showGUI
    // received.
    frame->setSize(info.guiWidth, info.guiHeight);
    return true;
}

void PLUGIN_API CSorbelCustomView::close()
{
    // The close message goes out whenever a plug-in is bound, even if open did not succeed.
    if (m_plugIn) {
        VSTGUI_VIEW_INFO info = ownGuiMessage(VIEW_MSG_CLOSE_OWN_GUI, systemWindow);
        m_plugIn->showGUI(&info);
        systemWindow = nullptr;
    }
    m_guiOpen = false;
    // A gesture the GUI did not finish ends with the view.
    if (EditController* ec = getController()) {
        // Each open id gets one endEdit, whatever its depth: id 5 at depth 2 gets a single
        // endEdit(5).
        for (const auto& edit : m_openEdits)
            ec->endEdit(edit.first);
    }
    // After clearing, a late endValueChange from the GUI finds no entry and is dropped.
    m_openEdits.clear();
    releaseFrame();
}

void CSorbelCustomView::releaseFrame()
{
    if (!frame)
        return;
    VSTGUI::CFrame* f = frame;
    frame = nullptr;
    // The pointer is nulled first so that re-entry finds nothing. With this view as the only
    // holder the frame is closed; otherwise only this view's reference is dropped.
    if (f->getNbReference() == 1)
        f->close();
    else
        f->forget();
}

bool CSorbelCustomView::beforeSizeChange(const VSTGUI::CRect& /*newSize*/,
                                         const VSTGUI::CRect& /*oldSize*/)
{
    return true;
}

void CSorbelCustomView::syncGUIToParams()
{
    EditController* ec = getController();
    if (!m_plugIn || !ec)
        return;
    const int32 count = ec->getParameterCount();
    for (int32 i = 0; i < count; ++i) {
        // The block is built directly rather than through ownGuiMessage, so its window and module
        // handle stay null.
        VSTGUI_VIEW_INFO info{};
        info.message = VIEW_MSG_PARAM_CHANGED;
        info.paramIndex = i;
        info.paramValue = ec->getParamNormalized(static_cast<ParamID>(i));
        m_plugIn->showGUI(&info);
    }
}

bool CSorbelCustomView::knownParameter(int index) const
{
    EditController* ec = getController();
    return ec && ec->getParameterObject(static_cast<ParamID>(index)) != nullptr;
}

void CSorbelCustomView::beginValueChange(int index)
{
    if (!knownParameter(index))
        return;
    const ParamID id = static_cast<ParamID>(index);
    // Post-increment: the first begin sees 0 and calls beginEdit; a second begin only raises the
    // depth to 2.
    if (m_openEdits[id]++ == 0)
        getController()->beginEdit(id);
}

void CSorbelCustomView::endValueChange(int index)
{
    auto it = m_openEdits.find(static_cast<ParamID>(index));
    if (it == m_openEdits.end())
        return;
    // From depth 2 the count drops to 1 and the call returns; from depth 1 the entry is erased and
    // endEdit is sent.
    if (--it->second > 0)
        return;
    m_openEdits.erase(it);
    if (EditController* ec = getController())
        ec->endEdit(static_cast<ParamID>(index));
}

void CSorbelCustomView::guiControlValueChanged(int index, float normalizedValue)
{
    if (!knownParameter(index) || !std::isfinite(normalizedValue))
        return;
    // An in-range value passes unchanged; 1.3 becomes 1.0 and -0.2 becomes 0.0.
    const double value = std::min(1.0, std::max(0.0, static_cast<double>(normalizedValue)));
    EditController* ec = getController();
    // The controller's own value is updated first, and performEdit then reports the same value to
    // the host.
    ec->setParamNormalized(static_cast<ParamID>(index), value);
    ec->performEdit(static_cast<ParamID>(index), value);
}

} // namespace Vodu2VST3
} // namespace Vst
} // namespace Steinberg
