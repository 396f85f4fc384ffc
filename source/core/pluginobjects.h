// Control descriptors, the control list, the parameter smoother and the change-record list.
// Plain value types without virtual operations; descriptors are copied by value wherever they move
// and every copy owns its texts.
#pragma once

#include "pluginconstants.h"

// One-pole low-pass that glides a control value toward its target:
//   z[n] = b * target + a * z[n-1],  a = exp(-2*pi / (0.001 * ms * fs)),  b = 1 - a
// so the corner sits at 1000 / ms Hz. A step reports "moving" until two consecutive outputs are
// equal; from then on it writes the exact target. The float and the double forms are independent
// state sets over the same coefficients.
struct CFloatParamSmoother {
    float a = 0.f;
    float b = 0.f;
    float z = 0.f;
    float lastOut = 0.f;
    double aDouble = 0.0;
    double bDouble = 0.0;
    double zDouble = 0.0;
    double lastOutDouble = 0.0;

    // A time of zero or less (or a sample rate of zero or less) gives a = 0: the value jumps.
    void initParamSmoother(float smoothTimeMs, float sampleRate, float startValue);
    bool smoothParameter(float target, float& out);
    bool smoothDoubleParameter(double target, double& out);
};

class IParamUpdateQueue;

// Describes one control of a plug-in: kind, plain range, the member it drives, texts, smoothing,
// MIDI assignment, meter settings and per-preset values.
class CUICtrl {
public:
    CUICtrl();
    CUICtrl(const CUICtrl& other);
    CUICtrl& operator=(const CUICtrl& other);
    ~CUICtrl() = default;

    unsigned kind = 0;
    unsigned ctrlId = 0;
    unsigned meterMode = 2; // 0 peak, 1 mean square, 2 RMS
    float lowLimit = 0.f;
    float highLimit = 0.f;
    unsigned valueType = kValueNone;
    float initInt = 0.f;
    float initFloat = 0.f;
    float initDouble = 0.f;
    float initUnsigned = 0.f;
    float smoothTarget = 0.f; // rewritten every block, like the smoother; copies start at 0
    CFloatParamSmoother smoother;
    float smoothTimeMs = 100.f;
    bool smoothOn = false;
    float jsValue = 0.f;    // joystick descriptors only: current axis value
    bool jsRotated = false; // joystick descriptors only
    int* pInt = nullptr;
    float* pFloat = nullptr;
    double* pDouble = nullptr;
    unsigned* pUnsigned = nullptr;
    float* pMeter = nullptr;
    // Never null: each points into this descriptor's own buffer or at text owned elsewhere.
    const char* label;
    const char* units;
    const char* varName;
    const char* enumList; // comma-separated entries of a list control
    const char* extraText;
    bool meterLog = false;
    bool logScale = false;   // host parameter maps logarithmically
    bool voltOctave = false; // host parameter maps volt-per-octave
    float meterAttackMs = 10.f;
    float meterReleaseMs = 500.f;
    bool midiCcOn = false;
    unsigned midiStatus = 0xB0;
    unsigned midiCc = 3;
    unsigned midiChannel = 0;
    int outIndex = -1;        // record in the plug-in's outbound table, -1 none
    int displayInts[32] = {}; // [16]: decimal places of the host parameter's text
    double presetValues[kPresetSlots] = {};
    // The control's sample-accurate queue while a block changes it: linked and read on the audio
    // thread only, for plug-ins that ask for such queues. Copies start without a link.
    IParamUpdateQueue* paramQueue = nullptr;

    // Copy text into this descriptor's own buffer and point the matching field at it; null gives
    // an empty text, longer texts are cut to kCtrlTextSize - 1 characters.
    void setLabel(const char* text);
    void setUnits(const char* text);
    void setVarName(const char* text);
    void setEnumList(const char* text);
    void setExtraText(const char* text);

private:
    void copyFieldsFrom(const CUICtrl& other);
    void copyTextsFrom(const CUICtrl& other);

    char m_labelBuf[kCtrlTextSize] = {};
    char m_unitsBuf[kCtrlTextSize] = {};
    char m_varNameBuf[kCtrlTextSize] = {};
    char m_extraTextBuf[kCtrlTextSize] = {};
    char m_enumListBuf[kCtrlTextSize] = {};
};

// Singly linked list of record copies (the plug-in's checkUpdateGUI fills one; the control list
// keeps its descriptors in one). Not copyable: it owns its nodes.
template <typename T> class CLinkedList {
public:
    CLinkedList() = default;
    ~CLinkedList() { deleteAll(); }
    CLinkedList(const CLinkedList&) = delete;
    CLinkedList& operator=(const CLinkedList&) = delete;

    int count() const {
        return countIf([](const T&) { return true; });
    }

    T* getAt(int position) const {
        Node* node = nodeAt(position);
        return node ? &node->item : nullptr;
    }

    // Adds a copy of the record at the tail.
    void append(const T& item) {
        Node* fresh = new Node{item, nullptr};
        if (!m_head) {
            m_head = fresh;
            return;
        }
        Node* node = m_head;
        while (node->next)
            node = node->next;
        node->next = fresh;
    }

    // Adds a copy of the record at the head.
    void prepend(const T& item) { m_head = new Node{item, m_head}; }

    // Adds a copy of the record after the node at `position`; nothing when there is none.
    void insertAfter(int position, const T& item) {
        Node* node = nodeAt(position);
        if (node)
            node->next = new Node{item, node->next};
    }

    // The first record that `match` accepts, or null.
    template <typename Match> T* findFirst(Match match) const {
        for (Node* node = m_head; node; node = node->next)
            if (match(node->item))
                return &node->item;
        return nullptr;
    }

    // How many records `match` accepts.
    template <typename Match> int countIf(Match match) const {
        int n = 0;
        for (Node* node = m_head; node; node = node->next)
            if (match(node->item))
                ++n;
        return n;
    }

    // Removes the first record that `match` accepts; the other nodes stay where they are.
    template <typename Match> void deleteFirst(Match match) {
        for (Node** link = &m_head; *link; link = &(*link)->next) {
            Node* node = *link;
            if (match(node->item)) {
                *link = node->next;
                delete node;
                return;
            }
        }
    }

    void deleteAt(int position) {
        if (position < 0 || !m_head)
            return;
        if (position == 0) {
            Node* gone = m_head;
            m_head = gone->next;
            delete gone;
            return;
        }
        Node* before = nodeAt(position - 1);
        if (!before || !before->next)
            return;
        Node* gone = before->next;
        before->next = gone->next;
        delete gone;
    }

    void deleteAll() {
        while (m_head) {
            Node* gone = m_head;
            m_head = gone->next;
            delete gone;
        }
    }

private:
    struct Node {
        T item;
        Node* next;
    };

    Node* nodeAt(int position) const {
        if (position < 0)
            return nullptr;
        Node* node = m_head;
        for (int i = 0; node && i < position; ++i)
            node = node->next;
        return node;
    }

    Node* m_head = nullptr;
};

// Singly linked list of descriptor copies. Pointers handed out by getAt stay valid until their
// node is deleted (the plug-in's control table holds them). Not copyable: it owns its nodes.
class CUIControlList {
public:
    CUIControlList() = default;
    CUIControlList(const CUIControlList&) = delete;
    CUIControlList& operator=(const CUIControlList&) = delete;

    void append(const CUICtrl& ctrl);
    void add_as_first(const CUICtrl& ctrl);
    void addafter(int position, const CUICtrl& ctrl); // nothing when no node has that position
    CUICtrl* getAt(int position) const;               // null outside 0..count-1
    int count() const;
    void update(const CUICtrl& ctrl); // first node with the same ctrlId takes the descriptor
    void del(const CUICtrl& ctrl);    // first node with the same ctrlId is removed
    int countLegalVSTIF() const;      // descriptors of kind 100 or 102
    int countLegalCustomVSTGUI() const;
    void display() const {}

private:
    CLinkedList<CUICtrl> m_items;
};
