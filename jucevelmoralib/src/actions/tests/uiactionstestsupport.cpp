/*
 * Gives the UI action tests parameters held in memory, slots that log their calls and a way to get
 * the text of a thrown error. The controllers made here keep no value or data of their own: reads
 * and writes go to the shared ParamStore, so a test can set an entry directly, look at it
 * afterwards and count the writes. A Recorder turns each slot call into one line of a journal it
 * only refers to, so several recorders can share it and show the order of calls between them.
 */
#include "uiactionstestsupport.h"

#include "basictools/clog.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace ActionsTest {

namespace {

// Streaming logs 0.5 as 0.5, where std::to_string would give 0.500000.
std::string Num(double value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

class StoreController : public GuiTest::InertParameterController
{
public:
    StoreController(std::uint32_t id, IViewControlled* view, ParamStore& store)
        : InertParameterController(id, view)
        , mStore(store)
    {
    }
    // The entry is looked up on each call, and operator[] adds a default one (value 0, continuous,
    // no data) for an id the store has not seen yet.
    ParamStore::Param& P() { return mStore.params[mControllerParamId]; }
    const ParamStore::Param& P() const { return mStore.params[mControllerParamId]; }

    float GetValue() override { return P().value; }
    void GetData(const void*& data, std::uint32_t& size) override
    {
        // The pointer leads into the store's own vector, so it holds only until the data is next
        // changed.
        data = P().data.data();
        size = static_cast<std::uint32_t>(P().data.size());
    }
    bool IsDiscrete() const override { return P().discreteCount > 0; }
    int GetNbDiscreteValues() const override { return P().discreteCount; }
    int GetDiscreteIndex() override
    {
        // With 4 values, 0.5 gives index 2, while 1.0 gives 4 and is cut to 3.
        const int n = P().discreteCount;
        // The index readers take: int(n v), limited to the last value.
        return n > 0 ? std::clamp(static_cast<int>(static_cast<float>(n) * P().value), 0, n - 1) : 0;
    }
    bool IsDataParam() const override { return !P().data.empty(); }
    std::vector<std::string> GetDiscreteValues() const override { return P().names; }
    void SetValue(float value, bool notify) override
    {
        P().value = value;
        ++P().valueWrites;
        if (notify && mView != nullptr)
            mView->UpdateViewFromModel(mControllerParamId);
    }
    void SetData(const void* bytes, std::uint32_t size, bool notify) override
    {
        const auto* begin = static_cast<const std::uint8_t*>(bytes);
        P().data.assign(begin, begin + size);
        ++P().dataWrites;
        if (notify && mView != nullptr)
            mView->UpdateViewFromModel(mControllerParamId);
    }

private:
    ParamStore& mStore;
};

} // namespace

Recorder::Recorder(const std::string& title, std::vector<std::string>& journal)
    : ISmartComponentListener(title)
    , mJournal(journal)
{
    RegisterSlot<void()>("v", [this] { Note("v()"); });
    RegisterSlot<void(int)>("i", [this](int a) { Note("i(" + std::to_string(a) + ")"); });
    RegisterSlot<void(int, int)>("ii", [this](int a, int b) {
        Note("ii(" + std::to_string(a) + "," + std::to_string(b) + ")");
    });
    RegisterSlot<void(const std::string&)>("s", [this](const std::string& a) { Note("s(" + a + ")"); });
    RegisterSlot<void(const std::string&, int)>("si", [this](const std::string& a, int b) {
        Note("si(" + a + "," + std::to_string(b) + ")");
    });
    RegisterSlot<void(double, int)>("di", [this](double a, int b) {
        Note("di(" + Num(a) + "," + std::to_string(b) + ")");
    });
}

IParameterController* ParamStore::CreateParameterController(std::uint32_t id, SmartComponent*, IViewControlled* view)
{
    // The controller keeps a reference to this store, which must outlive it.
    return new StoreController(id, view, *this);
}

void ActionsLoggedTest::SetUp()
{
    GuiTest::LoggedTest::SetUp();
    BtTest::WriteFile(mDir / "log-actions.conf", "gui debug\nparameters debug\ninternal debug\n");
    {
        BtTest::CoutCapture quiet;
        Velmora::CLog::GetInstance()->Configure(mDir / "log-actions.conf", "");
    }
    Velmora::CLog::GetInstance()->SetOutput(&mSink);
}

// Only CException is caught; an exception of another type goes on to the caller.
std::string ErrorOf(const std::function<void()>& body)
{
    try
    {
        body();
    }
    catch (const Velmora::CException& error)
    {
        return error.what();
    }
    return {};
}

} // namespace ActionsTest
