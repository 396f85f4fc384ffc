// A plug-in that draws its own GUI, for the editor tests: it answers GUI message 5 with true and
// message 6 with a size, keeps the connector it is given and records every GUI message.
#pragma once

#include "plugin.h"

#include <string>
#include <vector>

namespace vlk {
namespace test {

class OwnGuiPlugIn : public CPlugIn {
public:
    static constexpr int kControls = 3;

    OwnGuiPlugIn()
    {
        m_hasEditor = true;
        m_blockProcessing = true;
        const char* labels[kControls] = {"Drive", "Tone", "Level"};
        for (int i = 0; i < kControls; ++i) {
            CUICtrl c;
            c.kind = kCtrlContinuous;
            c.ctrlId = static_cast<unsigned>(100 + i);
            c.valueType = kValueFloat;
            c.lowLimit = 0.f;
            c.highLimit = 10.f;
            c.pFloat = &values[i];
            c.setLabel(labels[i]);
            m_controlList.append(c);
        }
        buildControlTables();
    }

    struct Message {
        uint32_t message;
        void* window;
        void* editor;
        void* moduleHandle;
        int32_t platformType;
        CVSTParameterConnector* connector;
        int32_t paramIndex;
        double paramValue;
    };

    void* showGUI(void* info) override
    {
        auto* v = static_cast<VSTGUI_VIEW_INFO*>(info);
        if (!v)
            return nullptr;
        messages.push_back({v->message, v->window, v->editor, v->moduleHandle, v->platformType,
                            v->paramConnector, v->paramIndex, v->paramValue});
        if (log && v->message == VIEW_MSG_PARAM_CHANGED)
            log->push_back("gui " + std::to_string(v->paramIndex) + " " +
                           std::to_string(v->paramValue));
        switch (v->message) {
        case VIEW_MSG_QUERY_OWN_GUI:
            v->hasOwnGui = true;
            return nullptr;
        case VIEW_MSG_OPEN_OWN_GUI:
            if (!openGui)
                return nullptr;
            connector = v->paramConnector;
            v->guiWidth = width;
            v->guiHeight = height;
            return this;
        case VIEW_MSG_CLOSE_OWN_GUI:
            connector = nullptr;
            return nullptr;
        default:
            return nullptr;
        }
    }

    // The messages with a code, in order.
    std::vector<Message> withCode(uint32_t code) const
    {
        std::vector<Message> out;
        for (const Message& m : messages)
            if (m.message == code)
                out.push_back(m);
        return out;
    }

    float values[kControls] = {};
    bool openGui = true;
    int32_t width = 640;
    int32_t height = 480;
    CVSTParameterConnector* connector = nullptr;
    std::vector<Message> messages;
    // When set, message 13 is also written here, beside what the host hears.
    std::vector<std::string>* log = nullptr;
};

} // namespace test
} // namespace vlk
