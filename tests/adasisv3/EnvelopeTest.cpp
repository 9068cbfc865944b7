// The envelope v3_MessageOnBus: how it carries each of the five inner
// messages, and its wire form.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include "HorizonProvider/HProvider_V3/HProvider_V3_Protobuf/adasis_v3.pb.h"
#include "tests/adasisv3/WireBytes.h"

namespace {

using google::protobuf::Message;
using wirebytes::Canonical;
using wirebytes::FromHex;
using wirebytes::ToHex;

using namespace adasis_v3;

// Wraps an inner message the way a sender does: serialised inner bytes in the
// buffer, their length in the size field.
v3_MessageOnBus Wrap(unsigned counter, v3_eMessageType type, const Message& inner)
{
    // Neither the type nor the counter is checked against the inner message, so the caller must
    // pass the type that matches. A mismatch would make the receiver pick the wrong class in
    // InnerFor.
    const std::string bytes = inner.SerializeAsString();
    v3_MessageOnBus envelope;
    envelope.set_m_icycliccounter(counter);
    envelope.set_m_emessagetype(type);
    envelope.set_m_imessagebuffersize(static_cast<unsigned>(bytes.size()));
    envelope.set_m_messagebuffer(bytes);
    return envelope;
}

// The inner message class that an envelope's type names.
std::unique_ptr<Message> InnerFor(v3_eMessageType type)
{
    // Enum values outside the five cases give null, so a caller has to check the result before
    // parsing into it. A new message kind needs its own case here.
    switch (type)
    {
    case MessageType_Position: return std::make_unique<v3_PositionMessage>();
    case MessageType_Profile: return std::make_unique<v3_ProfileMessage>();
    case MessageType_GlobalData: return std::make_unique<v3_GlobalDataMessage>();
    case MessageType_ProfileControl: return std::make_unique<v3_ProfileControlMessage>();
    case MessageType_PathControl: return std::make_unique<v3_PathControlMessage>();
    default: return nullptr;
    }
}

// Builds a message with one element. The count is set by hand because adding an element does not
// update it.
v3_ProfileControlMessage ProfileControl(unsigned path, unsigned offset)
{
    v3_ProfileControlMessage msg;
    v3_ProfileControl* value = msg.add_m_vvalues();
    value->set_m_ipathid(path);
    value->set_m_ioffset(offset);
    msg.set_m_ivaluearraynum(1);
    return msg;
}

// First and last id are equal because the message holds a single path. The parent id 2147483647 is
// 0x7FFFFFFF, which takes five varint bytes, FF FF FF FF 07, and so exercises a long value.
v3_PathControlMessage PathControl(unsigned id, unsigned offset)
{
    v3_PathControlMessage msg;
    msg.set_m_iidfirst(id);
    msg.set_m_iidlast(id);
    v3_PathControl* value = msg.add_m_vvalues();
    value->set_m_iid(id);
    value->set_m_iparentid(2147483647u);
    value->set_m_ioffset(offset);
    msg.set_m_ivaluearraynum(1);
    return msg;
}

TEST(AdasisV3Envelope, WorkedEncodingsOfControlMessagesAndTheirEnvelope)
{
    const v3_ProfileControlMessage control = ProfileControl(8, 123456);
    // Read as tag and value: 08 01 is the count, 12 06 opens a six-byte element, 08 08 is the
    // path, and 10 C0 C4 07 is the offset. Varints hold seven bits per byte, lowest first: 64 + 68
    // * 128 + 7 * 16384 = 123456.
    EXPECT_EQ(ToHex(control.SerializeAsString()), Canonical("08 01 12 06 08 08 10 C0 C4 07"));

    const v3_MessageOnBus envelope = Wrap(5, MessageType_ProfileControl, control);
    // The inner length appears twice: 18 0A is the explicit size field, and the 0A after tag 22 is
    // protobuf's own length prefix for the bytes field. Both are 10 here, and the ten bytes that
    // follow are the encoding checked above.
    EXPECT_EQ(ToHex(envelope.SerializeAsString()),
              Canonical("08 05 10 03 18 0A 22 0A 08 01 12 06 08 08 10 C0 C4 07"));

    // The element is 0B = 11 bytes long: two for the id, six for the parent id and three for the
    // offset, where D2 09 is 82 + 9 * 128 = 1234.
    EXPECT_EQ(ToHex(PathControl(8, 1234).SerializeAsString()),
              Canonical("08 08 10 08 18 01 22 0B 08 08 10 FF FF FF FF 07 18 D2 09"));
}

// Each of the five kinds goes into an envelope and comes out again as the
// message that its type names.
TEST(AdasisV3Envelope, EveryKindOfInnerMessageComesBackThroughTheEnvelope)
{
    v3_PositionMessage position;
    position.set_m_ipositionage(1);
    v3_Position* p = position.add_m_vpositions();
    p->set_m_ipathid(8);
    p->set_m_ioffset(2500);
    p->set_m_fspeed(36.0f);
    position.set_m_ipositionarraynum(1);

    v3_ProfileMessage profile;
    v3_ProfileEntry* entry = profile.add_m_vprofiles();
    entry->set_m_etype(ProfileType_Route);
    entry->set_m_bisretransmission(true);
    profile.set_m_iprofilearraynum(1);

    v3_GlobalDataMessage global;
    v3_ShowRouteResult show;
    // Setting the zero explicitly matters: an unset field would serialise to nothing and leave the
    // value buffer empty.
    show.set_m_ipointnum(0);
    v3_GlobalData* datum = global.add_m_vdatas();
    datum->set_m_etype(ProfileType_ShowRoute);
    datum->set_m_eavailable(Available_Valid);
    datum->set_m_stprofilevaluebuffer(show.SerializeAsString());
    datum->set_m_stprofilevaluebuffersize(2);
    global.set_m_idataarraynum(1);

    // The table points at the locals above, which outlive the loop. A null pointer marks the two
    // control messages, which are built after the table and chosen by type inside the loop.
    const std::vector<std::pair<v3_eMessageType, const Message*>> cases = {
        {MessageType_Position, &position},
        {MessageType_Profile, &profile},
        {MessageType_GlobalData, &global},
        {MessageType_ProfileControl, nullptr},
        {MessageType_PathControl, nullptr},
    };
    const v3_ProfileControlMessage control = ProfileControl(9, 700);
    const v3_PathControlMessage path = PathControl(9, 12);
    for (const auto& c : cases)
    {
        // The casts give both branches the common type const Message&. The two control classes are
        // unrelated to each other, so without the casts the conditional would have no common type.
        const Message& inner = c.second ? *c.second
                               : c.first == MessageType_ProfileControl ? static_cast<const Message&>(control)
                                                                        : static_cast<const Message&>(path);
        SCOPED_TRACE(inner.GetTypeName());
        const std::string wire = Wrap(77, c.first, inner).SerializeAsString();

        v3_MessageOnBus received;
        ASSERT_TRUE(received.ParseFromString(wire));
        EXPECT_EQ(received.m_icycliccounter(), 77u);
        EXPECT_EQ(received.m_emessagetype(), c.first);
        EXPECT_EQ(received.m_imessagebuffersize(), received.m_messagebuffer().size());
        // Decoding takes two steps: the envelope is parsed first, then its type selects the class
        // that can parse the buffer. The null check must come before the dereference that follows.
        std::unique_ptr<Message> parsed = InnerFor(received.m_emessagetype());
        ASSERT_NE(parsed, nullptr);
        ASSERT_TRUE(parsed->ParseFromString(received.m_messagebuffer()));
        EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(*parsed, inner));
    }
}

TEST(AdasisV3Envelope, ExplicitZerosAreWrittenAndAnEmptyEnvelopeIsEmpty)
{
    v3_MessageOnBus envelope;
    EXPECT_EQ(envelope.SerializeAsString(), "");

    v3_MessageOnBus parsed;
    ASSERT_TRUE(parsed.ParseFromString(""));
    EXPECT_FALSE(parsed.has_m_emessagetype());
    // An unset enum reads as its default, which equals a real type. A reader that skips
    // has_m_emessagetype() would take an empty envelope for a position message.
    EXPECT_EQ(parsed.m_emessagetype(), MessageType_Position);
    EXPECT_TRUE(parsed.m_messagebuffer().empty());

    envelope.set_m_icycliccounter(0);
    envelope.set_m_emessagetype(MessageType_Position);
    // Value 0 is written as soon as a field has been set, even where it equals the default. Both
    // fields therefore take two bytes, while the untouched size and buffer take none.
    EXPECT_EQ(ToHex(envelope.SerializeAsString()), Canonical("08 00 10 00"));
}

TEST(AdasisV3Envelope, UndeclaredTypeReadsAsUnsetAndIsResentAfterTheKnownFields)
{
    v3_MessageOnBus envelope;
    // The input carries counter 5, type 9, size 2 and the buffer 08 01. No enum value is declared
    // for 9, so the parser stores that field among the unknown fields instead of setting the type.
    ASSERT_TRUE(envelope.ParseFromString(FromHex("08 05 10 09 18 02 22 02 08 01")));
    EXPECT_FALSE(envelope.has_m_emessagetype());
    EXPECT_EQ(envelope.m_emessagetype(), MessageType_Position);
    EXPECT_EQ(envelope.m_icycliccounter(), 5u);
    // The pair 10 09 moves from second place to the end, because known fields are written first.
    // Comparing raw bytes before and after a relay would thus report a difference although nothing
    // was lost.
    EXPECT_EQ(ToHex(envelope.SerializeAsString()), Canonical("08 05 18 02 22 02 08 01 10 09"));
}

// Counts and buffer sizes are carried as sent; the elements and the bytes
// field's own length are what a reader goes by.
TEST(AdasisV3Envelope, CountAndSizeFieldsAreNotCheckedAgainstWhatTheyCount)
{
    v3_GlobalDataMessage global;
    for (int i = 0; i < 3; ++i)
        global.add_m_vdatas()->set_m_etype(ProfileType_AbsoluteVehiclePosition);
    // Three elements are present but the count says 1, and below the size is overwritten with 1 as
    // well. Parsing succeeds with all three elements, so neither number may be used as a loop
    // bound or a buffer length without a check.
    global.set_m_idataarraynum(1);

    v3_MessageOnBus envelope = Wrap(1, MessageType_GlobalData, global);
    envelope.set_m_imessagebuffersize(1);

    v3_MessageOnBus received;
    ASSERT_TRUE(received.ParseFromString(envelope.SerializeAsString()));
    EXPECT_EQ(received.m_imessagebuffersize(), 1u);
    v3_GlobalDataMessage parsed;
    ASSERT_TRUE(parsed.ParseFromString(received.m_messagebuffer()));
    EXPECT_EQ(parsed.m_vdatas_size(), 3);
    EXPECT_EQ(parsed.m_idataarraynum(), 1u);
}

}  // namespace
