/*
 * Checks the event hub first through its meta-object, then through live connections. Two tests
 * read the method table of QEventManage: one pins its order, the other invokes each slot found
 * there and watches which signal comes out. The other two connect a second QEventManage as
 * producer to the shared instance, so data runs from producer signal to hub slot to hub signal to
 * listener, within one thread and then from a worker thread. Listeners are local objects, so their
 * destruction removes their connections from the shared instance. Queued delivery in the last test
 * needs an existing QCoreApplication.
 */
#include "MapView/QEventManage.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QVariant>

#include <gtest/gtest.h>

namespace {

// Collects the signatures of one method kind in the order of the meta-object table. Counting
// starts at methodOffset(), so what QObject itself contributes, such as destroyed() or
// deleteLater(), is left out.
std::vector<std::string> Methods(QMetaMethod::MethodType eType)
{
    const QMetaObject* pMeta = &QEventManage::staticMetaObject;
    std::vector<std::string> names;
    for (int i = pMeta->methodOffset(); i < pMeta->methodCount(); ++i)
    {
        const QMetaMethod method = pMeta->method(i);
        if (method.methodType() == eType)
            names.push_back(method.methodSignature().toStdString());
    }
    return names;
}

// The comparison is on ordered lists, so moving a declaration fails the test just as renaming it
// does. A signal with default arguments occupies one entry per callable form, longest first:
// PostRPPlace takes six entries and PostOrgPositionUpdate three. That leaves 37 distinct signal
// names, of which PostOrgPositionUpdate and ForceUpdateADAS have no relay slot, hence 35 slots.
TEST(QEventManageTest, MetaObjectListsTheSignalsThenTheRelaySlots)
{
    const std::vector<std::string> signalNames = {
        "PostUpdateADAS(void*)",
        "PostUpdateCurrentMap(void*)",
        "PostPickUpdate(void*)",
        "PostRoutePlanStatus(int)",
        "PostRoutePlanStatusShow(int)",
        "PostRPPlace(int,double,double,double,double,int)",
        "PostRPPlace(int,double,double,double,double)",
        "PostRPPlace(int,double,double,double)",
        "PostRPPlace(int,double,double)",
        "PostRPPlace(int,double)",
        "PostRPPlace(int)",
        "PostCoordListUpdate(void*)",
        "PostCenterPointUpdate(double,double)",
        "PostFocusPointUpdate(double,double,short,short)",
        "PostShowLinkAtrribute(double,double,short)",
        "PostFocusPointClear()",
        "PostPoiSearchUpdate(void*,int)",
        "PostSimulationStatus(int)",
        "PostStopButtonStatus(bool)",
        "PostOrgPositionUpdate(double,double,int,float,int,long)",
        "PostOrgPositionUpdate(double,double,int,float,int)",
        "PostOrgPositionUpdate(double,double,int,float)",
        "ForceUpdateADAS()",
        "PostDriveLengthUpdate(double,double)",
        "PostLaneSimulationPosition(double,double,double,double)",
        "PostMapDisplayRect(double,double,double,double)",
        "PostLaneSimulationRect(double,double,double,double)",
        "PostSetMapScale(double)",
        "PostMapScale(double)",
        "PostSimMapLevelScale(int,double)",
        "PostSimRouteScaleRange(double,double)",
        "PostShowLinkInfo(QString,QString)",
        "PostShowLinkDetailed(int,short,short,short)",
        "PostShowLinkNodePointer(int64_t,short)",
        "PostShowLaneGroupDetailed(int,short,short,short)",
        "PostShowRouteDetailed(bool)",
        "PostIsHDLevel(bool)",
        "PostCarPoint(double,double,double,double)",
        "PostCenterPoint(double,double,double)",
        "PostLoadDataBox(double,double,double,double)",
        "PostHaveNewData(bool)",
        "PostDeleteTileKey(int)",
        "PostAddTileKey(int)",
        "UpdateCarPoint()",
    };
    const std::vector<std::string> slotNames = {
        "HandleUpdateADAS(void*)",
        "HandleUpdateCurrentMap(void*)",
        "HandlePickUpdate(void*)",
        "HandleRoutePlanStatus(int)",
        "HandleRoutePlanStatusShow(int)",
        "HandleRPPlace(int,double,double,double,double,int)",
        "HandleCoordListUpdate(void*)",
        "HandleCenterPointUpdate(double,double)",
        "HandleFocusPointUpdate(double,double,short,short)",
        "HandleShowLinkAtrribute(double,double,short)",
        "HandleFocusPointClear()",
        "HandlePoiSearchUpdate(void*,int)",
        "HandleSimulationStatus(int)",
        "HandleStopButtonStatus(bool)",
        "HandleDriveLengthUpdate(double,double)",
        "HandleLaneSimulationPosition(double,double,double,double)",
        "HandleMapDisplayRect(double,double,double,double)",
        "HandleLaneSimulationRect(double,double,double,double)",
        "HandleSetSimMapScale(double)",
        "HandleReceiveMapScale(double)",
        "HandleReceiveSimMapLevelScale(int,double)",
        "HandleReceiveSimRouteScaleRange(double,double)",
        "HandleShowLinkInfo(QString,QString)",
        "HandleShowLinkDetailed(int,short,short,short)",
        "HandleShowLinkNodePointer(int64_t,short)",
        "HandleShowLaneGroupDetailed(int,short,short,short)",
        "HandleShowRouteDetailed(bool)",
        "HandleIsHDLevel(bool)",
        "HandleCarPoint(double,double,double,double)",
        "HandleCenterPoint(double,double,double)",
        "HandleLoadDataBox(double,double,double,double)",
        "HandleHaveNewData(bool)",
        "HandleDeleteTileKey(int)",
        "HandleAddTileKey(int)",
        "HandleUpdateCarPoint()",
    };
    // The sizes are fixed separately because the index check below relies on the literal numbers
    // 44 and 79.
    ASSERT_EQ(44u, signalNames.size());
    ASSERT_EQ(35u, slotNames.size());
    EXPECT_EQ(signalNames, Methods(QMetaMethod::Signal));
    EXPECT_EQ(slotNames, Methods(QMetaMethod::Slot));

    // Signals first, then slots, nothing else.
    const QMetaObject* pMeta = &QEventManage::staticMetaObject;
    // 44 + 35 = 79, so an additional invokable method of another kind would be noticed here even
    // though both lists above still matched.
    ASSERT_EQ(79, pMeta->methodCount() - pMeta->methodOffset());
    for (int i = 0; i < 79; ++i)
    {
        // Positions 0 to 43 must be signals and 44 to 78 slots; the streamed index tells which
        // position broke the order.
        EXPECT_EQ(i < 44 ? QMetaMethod::Signal : QMetaMethod::Slot,
                  pMeta->method(pMeta->methodOffset() + i).methodType())
            << i;
    }
}

// The hub signal a relay slot re-emits.
std::string RelayedSignal(const std::string& strSlot)
{
    // Slots whose names do not follow the Handle-to-Post pattern. They must be looked up before
    // the general rule: HandleUpdateCarPoint would otherwise become PostUpdateCarPoint, which is
    // not in the signal list. A new slot with an irregular name needs an entry here.
    static const std::vector<std::pair<std::string, std::string>> exceptions = {
        {"HandleSetSimMapScale", "PostSetMapScale"},
        {"HandleReceiveMapScale", "PostMapScale"},
        {"HandleReceiveSimMapLevelScale", "PostSimMapLevelScale"},
        {"HandleReceiveSimRouteScaleRange", "PostSimRouteScaleRange"},
        {"HandleUpdateCarPoint", "UpdateCarPoint"},
    };
    // The table holds bare names, so the parameter list is cut off for the lookup and put back
    // afterwards: "HandleReceiveMapScale(double)" is looked up without "(double)" and yields
    // "PostMapScale(double)".
    const std::string strName = strSlot.substr(0, strSlot.find('('));
    for (const auto& e : exceptions)
    {
        if (e.first == strName)
            return e.second + strSlot.substr(strSlot.find('('));
    }
    // 6 is the length of "Handle", so "HandlePickUpdate(void*)" becomes "PostPickUpdate(void*)".
    return "Post" + strSlot.substr(6);
}

// A distinct value of the parameter's type for position i.
QVariant Sample(int iType, int i)
{
    // Values depend on the position so that swapped arguments of equal type are noticed: doubles
    // at positions 1 and 2 are 1.5 and 2.5.
    switch (iType)
    {
    case QMetaType::Int: return QVariant(100 + i);
    case QMetaType::Double: return QVariant(0.5 + i);
    case QMetaType::Short: return QVariant::fromValue<short>(static_cast<short>(-3 - i));
    case QMetaType::Bool: return QVariant(i % 2 == 0);
    // Bit 40 is set, so a relay that narrowed the value to 32 bits would lose it. The shift itself
    // needs a 64-bit long.
    case QMetaType::Long: return QVariant::fromValue<long>((1L << 40) + i);
    // No object lives at this address; the pointer may be passed along and compared, but not
    // dereferenced.
    case QMetaType::VoidStar: return QVariant::fromValue<void*>(reinterpret_cast<void*>(0x1000 + i));
    case QMetaType::QString: return QVariant(QString("12-%1-3").arg(i));
    // An invalid variant makes the caller's isValid() assertion fail, so a slot with a new
    // parameter type needs a case here first.
    default: return QVariant();
    }
}

// Finds the slots through the meta-object, so a newly added relay slot is exercised without a
// change to the loop. Each round builds the expected signal name, attaches new spies, invokes the
// slot and compares what was recorded with what was sent.
TEST(QEventManageTest, EveryRelaySlotReemitsItsSignalOnceWithTheSameArguments)
{
    QEventManage hub;
    const QMetaObject* pMeta = hub.metaObject();
    int nSlots = 0;
    for (int i = pMeta->methodOffset(); i < pMeta->methodCount(); ++i)
    {
        const QMetaMethod slot = pMeta->method(i);
        if (slot.methodType() != QMetaMethod::Slot)
            continue;
        ++nSlots;
        const std::string strSlot = slot.methodSignature().toStdString();
        // The lookup needs an exact normalised signature and gives -1 when nothing matches. The
        // index counts from the root class, as i and j do, so it can be compared with j directly.
        const int iSignal = pMeta->indexOfSignal(RelayedSignal(strSlot).c_str());
        ASSERT_GE(iSignal, 0) << strSlot;

        // Spy on every signal: only the relayed one may fire.
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        // The spies are created anew for each slot, so their counts start at zero. Slots get a
        // null entry, which keeps the spy for method j at position j - methodOffset().
        for (int j = pMeta->methodOffset(); j < pMeta->methodCount(); ++j)
        {
            if (pMeta->method(j).methodType() == QMetaMethod::Signal)
                spies.push_back(std::make_unique<QSignalSpy>(&hub, pMeta->method(j)));
            else
                spies.push_back(nullptr);
        }

        std::vector<QVariant> args;
        // Six matches the longest slot, HandleRPPlace. Entries that stay default-constructed mark
        // the end of the arguments for invoke().
        QGenericArgument generic[6];
        for (int p = 0; p < slot.parameterCount(); ++p)
        {
            args.push_back(Sample(slot.parameterType(p), p));
            ASSERT_TRUE(args.back().isValid()) << strSlot << " parameter " << p;
        }
        // A second loop is required: constData() can point into the QVariant itself, and a
        // push_back that reallocates args would leave earlier pointers dangling. After this point
        // args must not grow until invoke() has returned.
        for (int p = 0; p < slot.parameterCount(); ++p)
            generic[p] = QGenericArgument(QMetaType::typeName(slot.parameterType(p)), args[p].constData());
        // A direct connection runs the slot inside invoke(), so the spies are already filled when
        // the next loop reads them. The return value covers only whether the call could be made,
        // not what the slot did.
        ASSERT_TRUE(slot.invoke(&hub, Qt::DirectConnection, generic[0], generic[1], generic[2], generic[3],
                                generic[4], generic[5]))
            << strSlot;

        for (int j = pMeta->methodOffset(); j < pMeta->methodCount(); ++j)
        {
            QSignalSpy* pSpy = spies[j - pMeta->methodOffset()].get();
            if (pSpy == nullptr)
                continue;
            const QByteArray name = pMeta->method(j).name();
            // For HandleRPPlace this skips the five shorter PostRPPlace entries, whose counts are
            // not judged either way; the full form is the one compared.
            if (name == pMeta->method(iSignal).name() && j != iSignal)
                continue;  // a default-argument form of the same signal
            if (j != iSignal)
            {
                EXPECT_EQ(0, pSpy->count()) << strSlot << " fired " << pMeta->method(j).methodSignature().data();
                continue;
            }
            // Exactly one emission is required; a second one would mean that listeners receive the
            // event twice.
            ASSERT_EQ(1, pSpy->count()) << strSlot;
            const QList<QVariant> got = pSpy->takeFirst();
            ASSERT_EQ(static_cast<int>(args.size()), got.size()) << strSlot;
            for (size_t p = 0; p < args.size(); ++p)
                EXPECT_EQ(args[p], got[static_cast<int>(p)]) << strSlot << " parameter " << p;
        }
    }
    // Without this count the test would also pass if the loop met no slots at all.
    EXPECT_EQ(35, nSlots);
}

// Follows events through two separate objects on one thread. Delivery is direct there, so the
// spies on the shared instance can be read right after each emit, without an event loop.
TEST(QEventManageTest, ProducerToConsumerThroughTheInstance)
{
    QEventManage* pHub = QEventManage::GetInstance();
    EXPECT_EQ(pHub, QEventManage::GetInstance());
    EXPECT_EQ(pHub, QEventManage::m_pInstance);

    // A producer with the hub's own signals, wired by name as producers are.
    QEventManage producer;
    // String-based connections are matched at run time and yield false on a signature mismatch,
    // which is why the result is asserted.
    ASSERT_TRUE(QObject::connect(&producer, SIGNAL(PostRPPlace(int, double, double, double, double, int)), pHub,
                                 SLOT(HandleRPPlace(int, double, double, double, double, int))));
    ASSERT_TRUE(QObject::connect(&producer, SIGNAL(PostShowLinkInfo(QString, QString)), pHub,
                                 SLOT(HandleShowLinkInfo(QString, QString))));
    QSignalSpy place(pHub, SIGNAL(PostRPPlace(int, double, double, double, double, int)));
    QSignalSpy link(pHub, SIGNAL(PostShowLinkInfo(QString, QString)));

    // The default arguments are filled in at the call, so the slot with six parameters receives
    // all six: -1, four times 0.0, and 0.
    emit producer.PostRPPlace(-1);  // only the type: zeros for the rest
    ASSERT_EQ(1, place.count());
    const QList<QVariant> args = place.takeFirst();
    EXPECT_EQ(-1, args[0].toInt());
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(0.0, args[i].toDouble()) << i;
    EXPECT_EQ(0, args[5].toInt());

    QString strKey = "545261216-12-0";
    emit producer.PostShowLinkInfo(strKey, "7");
    // Changing the sender's string after the emit must not alter what the listener recorded, so
    // the original key is expected below.
    strKey = "changed";
    ASSERT_EQ(1, link.count());
    EXPECT_EQ(QString("545261216-12-0"), link.at(0).at(0).toString());
    EXPECT_EQ(QString("7"), link.at(0).at(1).toString());
}

// An automatic connection picks its mode at each emit by comparing the emitting thread with the
// receiver's thread. Where the producer object lives does not matter: the worker emits, the hub
// belongs to the GUI thread, so the call is queued.
TEST(QEventManageTest, SignalFromAWorkerThreadReachesTheConsumerOnTheGuiThread)
{
    QEventManage* pHub = QEventManage::GetInstance();
    QEventManage producer;  // lives on the GUI thread, emits from a worker
    ASSERT_TRUE(QObject::connect(&producer, SIGNAL(PostSimulationStatus(int)), pHub,
                                 SLOT(HandleSimulationStatus(int))));
    // Queued arguments are copied by meta-type, so int64_t must be known under that name;
    // otherwise Qt drops the call and the wait below times out.
    ASSERT_TRUE(QObject::connect(&producer, SIGNAL(PostShowLinkNodePointer(int64_t, short)), pHub,
                                 SLOT(HandleShowLinkNodePointer(int64_t, short))));

    // Context object of both lambdas: they run in its thread, and its destruction disconnects
    // them, so the shared instance keeps no callbacks into these local vectors.
    QObject consumer;
    std::vector<int> statuses;
    std::vector<int64_t> pointers;
    std::vector<QThread*> threads;
    QObject::connect(pHub, &QEventManage::PostSimulationStatus, &consumer, [&](int iRet) {
        statuses.push_back(iRet);
        threads.push_back(QThread::currentThread());
    });
    QObject::connect(pHub, &QEventManage::PostShowLinkNodePointer, &consumer, [&](int64_t iPointer, short) {
        pointers.push_back(iPointer);
        threads.push_back(QThread::currentThread());
    });

    std::atomic<bool> bDeliveredOnWorker{false};
    std::thread worker([&] {
        emit producer.PostSimulationStatus(5);
        emit producer.PostShowLinkNodePointer(int64_t(1) << 40, 2);
        // With direct delivery the status would already be stored here. Reading the vector without
        // a lock works because the GUI thread is blocked in join() and handles no events
        // meanwhile.
        bDeliveredOnWorker = !statuses.empty();
    });
    worker.join();
    EXPECT_FALSE(bDeliveredOnWorker);

    // The wait processes events, which lets the queued slots run; it ends early once both values
    // are in and gives up after 5000 ms.
    EXPECT_TRUE(QTest::qWaitFor([&] { return statuses.size() == 1 && pointers.size() == 1; }, 5000));
    // One more pass gives a duplicate delivery the chance to show up before the exact comparison.
    QCoreApplication::processEvents();
    ASSERT_EQ(std::vector<int>{5}, statuses);
    ASSERT_EQ(std::vector<int64_t>{int64_t(1) << 40}, pointers);
    for (QThread* pThread : threads)
        EXPECT_EQ(QCoreApplication::instance()->thread(), pThread);
}

}  // namespace
