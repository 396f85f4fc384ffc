// A small plug-in for the core tests: one control of every value type, a meter, and recorders of
// what the framework announces to it.
#pragma once

#include "plugin.h"

#include <array>
#include <vector>

// Each control's value pointer targets one of the public fields below, so the control list and the
// test share that storage.
class TestPlugIn : public CPlugIn {
public:
    // Control positions in the list.
    enum Row { kInt01, kFloat, kDouble, kList, kMeter, kIntWide, kRows };
    // Indexed by Row: kIds[kInt01] is 10 and kIds[kIntWide] is 15. kRows itself has no id.
    static constexpr unsigned kIds[kRows] = {10, 11, 12, 13, 14, 15};

    // With buildTables false, initUI appends the controls but skips buildControlTables.
    explicit TestPlugIn(bool buildTables = true) : m_buildTables(buildTables) { initUI(); }

    bool initUI() override {
        // The constructor has already filled the list, so a later call appends nothing and the
        // list keeps six controls.
        if (m_controlList.count() > 0)
            return true;
        // Order matters: add takes the row from the current count, so these calls must follow the
        // Row enum.
        add(kCtrlContinuous, kValueInt, 0.f, 1.f, "int 0..1");
        add(kCtrlContinuous, kValueFloat, 0.f, 10.f, "float 0..10");
        add(kCtrlContinuous, kValueDouble, -1.f, 1.f, "double -1..1");
        add(kCtrlListChoice, kValueUnsigned, 0.f, 5.f, "list 0..5");
        add(kCtrlMeter, kValueNone, 0.f, 1.f, "meter");
        add(kCtrlContinuous, kValueInt, -5.f, 5.f, "int -5..5");
        if (m_buildTables)
            buildControlTables();
        return true;
    }

    // Records every id in call order, duplicates included.
    bool userInterfaceChange(int controlId) override {
        changes.push_back(controlId);
        return true;
    }

    // Each call appends its six arguments in parameter order.
    bool joystickControlChange(float A, float B, float C, float D, float AC, float BD) override {
        mixes.push_back({A, B, C, D, AC, BD});
        return true;
    }

    int intValue = 0;
    float floatValue = 0.f;
    double doubleValue = 0.0;
    unsigned listValue = 0;
    float meterValue = 0.f;
    int wideIntValue = 0;
    std::vector<int> changes;
    std::vector<std::array<float, 6>> mixes;

private:
    // row is the count before appending, so the first call gets row 0. Because row indexes kIds,
    // add may run at most kRows times.
    void add(unsigned kind, unsigned valueType, float lo, float hi, const char* label) {
        const int row = m_controlList.count();
        CUICtrl c;
        c.kind = kind;
        c.ctrlId = kIds[row];
        c.valueType = valueType;
        c.lowLimit = lo;
        c.highLimit = hi;
        c.label = label;
        c.outIndex = row;
        switch (row) {
        case kInt01:
            c.pInt = &intValue;
            break;
        case kFloat:
            c.pFloat = &floatValue;
            break;
        case kDouble:
            c.pDouble = &doubleValue;
            break;
        case kList:
            c.pUnsigned = &listValue;
            break;
        case kMeter:
            c.pMeter = &meterValue;
            break;
        // Row kIntWide: the second integer control, bound to wideIntValue.
        default:
            c.pInt = &wideIntValue;
            break;
        }
        m_controlList.append(c);
    }

    bool m_buildTables;
};
