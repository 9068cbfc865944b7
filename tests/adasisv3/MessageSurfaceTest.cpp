// Behaviour of the generated message classes that the rest of the system
// relies on: round trips, presence, unknown fields, merge, copy and swap.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include "HorizonProvider/HProvider_V3/HProvider_V3_Protobuf/adasis_v3.pb.h"
#include "tests/adasisv3/WireBytes.h"

namespace {

using google::protobuf::Message;
using google::protobuf::util::MessageDifferencer;
using wirebytes::Canonical;
using wirebytes::FromHex;
using wirebytes::ToHex;

using namespace adasis_v3;

// Sets all three coordinates, so they are present even when zero. The pointer must not be null;
// callers pass one obtained from a mutable_ or add_ accessor, and the parent message keeps
// ownership.
void FillPoint(v3_WGS84Point* p, int lat, int lon, int alt)
{
    p->set_m_ilatitude(lat);
    p->set_m_ilongitude(lon);
    p->set_m_ialtitude(alt);
}

// Two entries that differ in instance id, offsets and the final flag: the first spans 150000 to
// 162000 with the flag false, the second 150001 to 162001 with it true. A parser that mixed up or
// repeated entries would show in the comparison.
std::unique_ptr<Message> ProfileMessageWithTwoEntries()
{
    auto msg = std::make_unique<v3_ProfileMessage>();
    v3_BooleanProfileValue tunnel;
    tunnel.set_m_bvalue(true);
    const std::string tunnelBytes = tunnel.SerializeAsString();
    for (unsigned group = 0; group < 2; ++group)
    {
        v3_ProfileEntry* e = msg->add_m_vprofiles();
        e->set_m_iinstanceid(group);
        // Explicit false is still a present field, so the round trip must bring back its presence
        // as well as its value.
        e->set_m_bisretransmission(false);
        e->set_m_echange(Change_Create);
        e->set_m_fconfidence(1.0f);
        e->set_m_ipathid(8);
        e->add_m_vlanenumbers(1);
        e->add_m_vlanenumbers(2);
        e->set_m_ilanenumberarraynum(2);
        e->set_m_edirection(RelativeDirection_AlongPathDirection);
        e->set_m_ioffset(150000 + group);
        e->set_m_iendoffset(162000 + group);
        e->set_m_bendoffsetfinal(group == 1);
        e->set_m_etype(ProfileType_Tunnel);
        e->set_m_eavailable(Available_Valid);
        // The profile value travels as nested serialised bytes, as the inner message does in an
        // envelope. The outer parse treats them as opaque and does not check them against the type
        // set above.
        e->set_m_stprofilevaluebuffer(tunnelBytes.data(), tunnelBytes.size());
        e->set_m_stprofilevaluebuffersize(static_cast<unsigned>(tunnelBytes.size()));
    }
    msg->set_m_iprofilearraynum(2);
    return msg;
}

std::unique_ptr<Message> LaneModelOfTwoLanes()
{
    auto msg = std::make_unique<v3_LaneModelValue>();
    for (unsigned lane = 1; lane <= 2; ++lane)
    {
        v3_LaneInfo* info = msg->add_m_vlaneinfos();
        info->set_m_ilanenumber(lane);
        info->set_m_etransition(LaneTransition_None);
        info->set_m_icenterline(lane * 3);
        // Lane 1 gets centre 3, right 4 and left 5. Lane 2 gets centre 6 and right 7, but
        // 2147483647 on the left, so one message mixes one-byte and five-byte varints.
        info->set_m_ileftboundary(lane == 2 ? 2147483647u : lane * 3 + 2);
        info->set_m_irightboundary(lane * 3 + 1);
    }
    msg->set_m_itotalnumberoflanes(2);
    msg->set_m_ilaneinfoarraynum(2);
    return msg;
}

std::unique_ptr<Message> GeometryWithWesternPoints()
{
    auto msg = std::make_unique<v3_LanesGeometryProfileValue>();
    v3_LineGeometry* g = msg->add_m_vgeometries();
    // 0x1'0000'0001 is 4294967297, just past 32 bits. Cut to 32 bits it would become 1, so this
    // value shows that the id keeps its full width.
    g->set_m_iidline(0x1'0000'0001ull);
    v3_Curve* c = g->mutable_m_geometry();
    c->set_m_etype(CurveType_Polyline);
    // The points mirror each other in sign for latitude and longitude, so losing or misreading the
    // sign of a coordinate would break the comparison.
    FillPoint(c->add_m_vpoints(), -476204784, -1073741824, -3);
    FillPoint(c->add_m_vpoints(), 476204784, 1073741824, 12);
    c->set_m_ipointnum(2);
    msg->set_m_igeometriearraynum(1);
    return msg;
}

std::unique_ptr<Message> TrafficLightWithEveryField()
{
    auto msg = std::make_unique<v3_TrafficLightValue>();
    msg->set_m_elongitudinalposition(TrafficLightLongitudinalPosition_AfterIntersection);
    msg->set_m_ilateralposition(LateralPosition_Above);
    msg->set_m_dcycletime(92.5);
    msg->set_m_ecurrentstate(TrafficLightState_Red);
    msg->set_m_eturnonredallowed(YesNoUnknown_No);
    FillPoint(msg->mutable_m_position(), 1, -2, 3);
    // The first mutable_ call creates the box and the later ones return the same object, so the
    // three values end up in one sub-message.
    msg->mutable_m_boundingbox()->set_m_fx(0.5f);
    msg->mutable_m_boundingbox()->set_m_fy(-1.25f);
    msg->mutable_m_boundingbox()->set_m_fz(3.0f);
    return msg;
}

std::unique_ptr<Message> SignWithPanels()
{
    auto msg = std::make_unique<v3_TrafficSignValue>();
    msg->set_m_etype(SignType_SpeedLimit);
    msg->set_m_ivalue(60);
    msg->set_m_ilocation(2);
    // A negative shift and, below, a distance of 70000, which does not fit in 16 bits, cover sign
    // and width in one message.
    msg->set_m_ishift(-7);
    msg->set_m_edistance(70000);
    msg->set_m_ilength(120);
    msg->set_m_evms(YesNoUnknown_Yes);
    v3_Condition* c = msg->add_m_vpanels();
    c->set_m_etype(ConditionType_TimeOfDay);
    c->set_m_istartminutes(420);
    c->set_m_iendminutes(1140);
    // The variable now points at the second panel; the first stays owned by the message. The two
    // panels set different fields apart from the type, so the round trip also checks that absent
    // fields stay absent in each.
    c = msg->add_m_vpanels();
    c->set_m_etype(ConditionType_Vehicle);
    c->set_m_ivehicletypemask(RoadAccessFlags_Trucks);
    c->set_m_eload(Load_Explosive);
    c->set_m_eweather(Weather_Snow);
    c->set_m_efuzzytime(FuzzyTime_Night);
    c->set_m_edirection(LaneArrowMarking_NA);
    c->set_m_eappliestoegovehicle(YesNoUnknown_Unknown);
    msg->set_m_ipanelarraynum(2);
    return msg;
}

std::unique_ptr<Message> PositionAndVehicle()
{
    auto msg = std::make_unique<v3_PositionMessage>();
    // The zero timestamp is set on purpose: the comparison treats a field set to zero and an unset
    // field as different.
    msg->set_m_itimestamp(0);
    msg->set_m_ipositionage(1);
    v3_Position* p = msg->add_m_vpositions();
    p->set_m_ipathid(8);
    p->set_m_ioffset(123456);
    p->set_m_iaccuracy(1);
    p->set_m_ideviation(-1);
    p->set_m_fspeed(36.0f);
    p->set_m_frelativeheading(-340.0f);
    p->set_m_fprobability(1.0f);
    p->set_m_icurrentlane(1);
    p->set_m_ipreferredpath(8);
    msg->set_m_ipositionarraynum(1);
    return msg;
}

// A filled message serialises and parses into a second object equal to the
// first, and that object serialises to the same bytes.
TEST(AdasisV3Messages, RepresentativeMessagesSurviveARoundTrip)
{
    // The table stores functions rather than messages, so a case is built when the loop reaches it
    // and passes its result on as a Message, whatever its class.
    const std::vector<std::pair<const char*, std::function<std::unique_ptr<Message>()>>> cases = {
        {"profile message", ProfileMessageWithTwoEntries},
        {"lane model", LaneModelOfTwoLanes},
        {"lanes geometry", GeometryWithWesternPoints},
        {"traffic light", TrafficLightWithEveryField},
        {"traffic sign", SignWithPanels},
        {"position", PositionAndVehicle},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.first);
        const std::unique_ptr<Message> original = c.second();
        const std::string bytes = original->SerializeAsString();
        // An empty message would pass the rest of the loop without proving anything, so a builder
        // that sets no fields fails here.
        ASSERT_FALSE(bytes.empty());
        // New() creates an empty object of the same concrete class through the base interface. The
        // caller owns it, hence the unique_ptr.
        std::unique_ptr<Message> parsed(original->New());
        ASSERT_TRUE(parsed->ParseFromString(bytes));
        std::string diff;
        MessageDifferencer differencer;
        // The output string has to be registered before Compare, which fills it with the differing
        // fields for the failure text.
        differencer.ReportDifferencesToString(&diff);
        EXPECT_TRUE(differencer.Compare(*original, *parsed)) << diff;
        EXPECT_EQ(parsed->SerializeAsString(), bytes);
    }
}

TEST(AdasisV3Messages, EmptyMessagesSerialiseToNothingAndParseFromNothing)
{
    // The file descriptor lists the top-level messages of the schema, so a message added there is
    // tested without a change here. Types nested inside another message are not visited by this
    // loop.
    const auto* file = v3_MessageOnBus::descriptor()->file();
    for (int i = 0; i < file->message_type_count(); ++i)
    {
        const auto* descriptor = file->message_type(i);
        SCOPED_TRACE(descriptor->name());
        const Message* prototype = google::protobuf::MessageFactory::generated_factory()->GetPrototype(descriptor);
        ASSERT_NE(prototype, nullptr);
        // The prototype belongs to the factory and must not be changed or deleted; New() gives a
        // separate object that the test owns.
        std::unique_ptr<Message> msg(prototype->New());
        EXPECT_EQ(msg->SerializeAsString(), "");
        ASSERT_TRUE(msg->ParseFromString(""));
        std::vector<const google::protobuf::FieldDescriptor*> present;
        msg->GetReflection()->ListFields(*msg, &present);
        EXPECT_TRUE(present.empty());
        // This would fail for a message with an unset required field, so the check also keeps the
        // top-level messages free of required fields.
        EXPECT_TRUE(msg->IsInitialized());
    }
}

TEST(AdasisV3Messages, PresenceTellsAZeroFromAnUnsetField)
{
    v3_LocationObject obj;
    EXPECT_FALSE(obj.has_m_ilateraloffset());
    obj.set_m_ilateraloffset(0);
    EXPECT_TRUE(obj.has_m_ilateraloffset());
    // Tag 10 is field 2 as a varint, followed by the value 0. Clearing the field below removes
    // both bytes, while the getter would read 0 in either state.
    EXPECT_EQ(ToHex(obj.SerializeAsString()), Canonical("10 00"));

    obj.clear_m_ilateraloffset();
    EXPECT_FALSE(obj.has_m_ilateraloffset());
    EXPECT_EQ(obj.SerializeAsString(), "");
}

TEST(AdasisV3Messages, AbsentSubMessageReadsAsDefaultUntilMutableCreatesIt)
{
    v3_LocationObject obj;
    EXPECT_FALSE(obj.has_m_absoluteposition());
    // Addresses are compared, not values: the getter of an absent sub-message returns the shared
    // default instance. That is why reading needs no null check and allocates nothing in obj.
    EXPECT_EQ(&obj.m_absoluteposition(), &v3_WGS84Point::default_instance());
    EXPECT_EQ(obj.m_absoluteposition().m_ilatitude(), 0);
    EXPECT_FALSE(obj.has_m_absoluteposition()) << "reading must not create the point";
    EXPECT_EQ(obj.SerializeAsString(), "");

    v3_WGS84Point* point = obj.mutable_m_absoluteposition();
    EXPECT_TRUE(obj.has_m_absoluteposition());
    // Calling the mutable_ accessor is enough to make the point present, even with no coordinate
    // set. It is sent as tag 1a, field 3, with length 0.
    EXPECT_EQ(ToHex(obj.SerializeAsString()), Canonical("1a 00"));
    EXPECT_EQ(obj.mutable_m_absoluteposition(), point) << "created once, then reused";

    // Clear makes the point absent again, without touching the default instance.
    point->set_m_ilatitude(5);
    obj.Clear();
    EXPECT_FALSE(obj.has_m_absoluteposition());
    EXPECT_EQ(obj.SerializeAsString(), "");
    // The pointer is fetched again instead of using point after Clear. The latitude of 5 must be
    // gone, whether or not the library reuses the old object.
    EXPECT_EQ(obj.mutable_m_absoluteposition()->m_ilatitude(), 0);
    EXPECT_EQ(v3_WGS84Point::default_instance().m_ilatitude(), 0);
}

TEST(AdasisV3Messages, BytesFromPointerAndLengthKeepEmbeddedZeros)
{
    const char raw[] = {0x08, 0x00, 0x00, 0x10, 0x00};
    v3_GlobalData data;
    // The length is needed because the second byte is zero: read as a C string, the array would
    // end after 08 and lose four of its five bytes.
    data.set_m_stprofilevaluebuffer(raw, sizeof(raw));
    EXPECT_TRUE(data.has_m_stprofilevaluebuffer());
    EXPECT_EQ(data.m_stprofilevaluebuffer(), std::string(raw, sizeof(raw)));

    v3_GlobalData parsed;
    ASSERT_TRUE(parsed.ParseFromString(data.SerializeAsString()));
    EXPECT_EQ(parsed.m_stprofilevaluebuffer().size(), sizeof(raw));

    v3_GlobalData empty;
    // Length 0 still sets the field. Present but empty is written as 22 00, field 4 with no
    // content, and differs from a field that was never set.
    empty.set_m_stprofilevaluebuffer(raw, 0);
    EXPECT_TRUE(empty.has_m_stprofilevaluebuffer());
    EXPECT_EQ(ToHex(empty.SerializeAsString()), Canonical("22 00"));
}

// Fields this schema does not know (other numbers, or a known number with
// another wire type) are kept and written again after the known fields.
TEST(AdasisV3Messages, UnknownFieldsSurviveParseAndResend)
{
    // One row of the table: make yields an empty message of the class under test, input is the hex
    // to parse, and resent is the hex expected after serialising again.
    struct Case
    {
        const char* what;
        std::function<std::unique_ptr<Message>()> make;
        const char* input;
        const char* resent;
    };
    // A tag is the field number times 8 plus the wire type. 38 is 56, field 7 as a varint, and
    // moves behind the known fields. a2 01 is 34 + 128 = 162, field 20 with a length, and already
    // stands last. 15 is 21, field 2 with wire type 5, a 32-bit value that the varint field 2
    // cannot accept.
    const std::vector<Case> cases = {
        {"undeclared varint field", [] { return std::make_unique<v3_RouteLanesProfileValue>(); },
         "38 05 08 01 10 04", "08 01 10 04 38 05"},
        {"undeclared length-delimited field", [] { return std::make_unique<v3_Position>(); },
         "08 08 a2 01 02 ab cd", "08 08 a2 01 02 ab cd"},
        {"known number with a 32-bit wire type", [] { return std::make_unique<v3_Position>(); },
         "15 01 02 03 04 08 08", "08 08 15 01 02 03 04"},
        {"field of a message without fields", [] { return std::make_unique<v3_ProfileValue>(); },
         "08 07", "08 07"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Message> msg = c.make();
        ASSERT_TRUE(msg->ParseFromString(FromHex(c.input)));
        // Exactly one field may be unknown, which shows that the other fields in the input reached
        // their declared members.
        EXPECT_EQ(msg->GetReflection()->GetUnknownFields(*msg).field_count(), 1);
        EXPECT_EQ(ToHex(msg->SerializeAsString()), Canonical(c.resent));
    }

    v3_Position position;
    ASSERT_TRUE(position.ParseFromString(FromHex("15 01 02 03 04")));
    EXPECT_FALSE(position.has_m_ioffset()) << "a mismatched wire type is not read into the field";
    // Clear drops unknown fields along with the known ones, so a reused object does not resend
    // leftovers from an earlier message.
    position.Clear();
    EXPECT_EQ(position.unknown_fields().field_count(), 0);
}

TEST(AdasisV3Messages, MalformedInputFailsTheParse)
{
    struct Case
    {
        const char* what;
        const char* input;
    };
    // In turn: c0 announces another byte that never comes; 0a promises ten bytes where two remain;
    // a varint may have at most ten bytes; the nested length fits, but the varint inside it is cut
    // off; field number 0 is not allowed; and 0c closes a group that was never opened.
    const std::vector<Case> cases = {
        {"truncated varint", "08 08 10 c0"},
        {"length beyond the input", "08 08 22 0a 08 01"},
        {"varint of eleven bytes", "08 ff ff ff ff ff ff ff ff ff ff 01"},
        {"malformed nested message", "08 08 22 02 08 ff"},
        {"zero field number", "00 01"},
        {"stray end-group tag", "08 08 0c"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh message is used for each input because a failed parse can leave behind the
        // fields read before the error, such as the leading 08 08.
        v3_PositionMessage msg;
        EXPECT_FALSE(msg.ParseFromString(FromHex(c.input)));
    }
}

TEST(AdasisV3Messages, MergeAppendsRepeatedAndOverwritesPresentSingularFields)
{
    // Three entries with count 3 merged with two entries and count 2.
    v3_OffsetFloatProfileValue target;
    // The target gets offsets 0, 1, 2 and the source 10, 11, so the values reveal where an entry
    // came from after the merge.
    for (unsigned i = 0; i < 3; ++i)
        target.add_m_ventries()->set_m_ioffset(i);
    target.set_m_ientriearraynum(3);
    v3_OffsetFloatProfileValue source;
    for (unsigned i = 10; i < 12; ++i)
        source.add_m_ventries()->set_m_ioffset(i);
    source.set_m_ientriearraynum(2);
    ASSERT_TRUE(source.mutable_unknown_fields()->empty());
    // Field 9 is added straight to the unknown fields, as if it had been parsed, to show that a
    // merge carries them over too.
    source.mutable_unknown_fields()->AddVarint(9, 1);

    target.MergeFrom(source);
    ASSERT_EQ(target.m_ventries_size(), 5);
    EXPECT_EQ(target.m_ventries(3).m_ioffset(), 10u);
    // Five entries now stand beside a count of 2, because the count is an ordinary singular field
    // that the source overwrites. Code that merges such messages has to set the count again
    // afterwards.
    EXPECT_EQ(target.m_ientriearraynum(), 2u);
    EXPECT_EQ(target.unknown_fields().field_count(), 1);

    // A present sub-message merges field by field; absent source fields leave the target's.
    v3_LocationObject a;
    FillPoint(a.mutable_m_absoluteposition(), 1, 2, 3);
    v3_LocationObject b;
    // Only the longitude is set in b, so the point 1, 2, 3 becomes 1, 20, 3. A merge that replaced
    // the whole sub-message would lose the latitude and altitude.
    b.mutable_m_absoluteposition()->set_m_ilongitude(20);
    a.MergeFrom(b);
    EXPECT_EQ(a.m_absoluteposition().m_ilatitude(), 1);
    EXPECT_EQ(a.m_absoluteposition().m_ilongitude(), 20);
    EXPECT_EQ(a.m_absoluteposition().m_ialtitude(), 3);
    EXPECT_FALSE(a.has_m_etype());
}

TEST(AdasisV3Messages, CopyAndSwapMoveFieldsWithTheirPresence)
{
    v3_PathControl filled;
    filled.set_m_iid(8);
    const v3_PathControl* self = &filled;
    // CopyFrom normally clears the target before merging the source into it. Copying onto itself
    // must therefore be a no-op, or the id 8 would be erased before it was read.
    filled.CopyFrom(*self);
    EXPECT_EQ(filled.m_iid(), 8u) << "copying onto itself changes nothing";

    v3_PathControl empty;
    // Swap exchanges presence together with values: filled ends up without an id, and empty holds
    // 8.
    filled.Swap(&empty);
    EXPECT_FALSE(filled.has_m_iid());
    EXPECT_TRUE(empty.has_m_iid());
    EXPECT_EQ(empty.m_iid(), 8u);

    // Copies are deep: changing one leaves the other alone.
    v3_MessageOnBus envelope;
    envelope.set_m_icycliccounter(3);
    envelope.set_m_messagebuffer(std::string("\x08\x01", 2));
    // Copy construction and assignment are separate paths, so both are tested. The changes below
    // go to the copies, a third buffer byte in one and counter 4 in the other, while the envelope
    // must keep its two bytes and counter 3.
    v3_MessageOnBus copy(envelope);
    v3_MessageOnBus assigned;
    assigned = envelope;
    copy.mutable_m_messagebuffer()->append("x");
    assigned.set_m_icycliccounter(4);
    EXPECT_EQ(envelope.m_messagebuffer().size(), 2u);
    EXPECT_EQ(envelope.m_icycliccounter(), 3u);
    EXPECT_EQ(assigned.m_messagebuffer(), envelope.m_messagebuffer());
}

}  // namespace
