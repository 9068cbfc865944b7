/*
 * Checks the records that carry a planned route: their defaults, the order of link keys, and how
 * legs are joined, copied and emptied. The tests build legs by hand from heap links, then change
 * or clear one side and look at the other, so that a pointer shared between source and copy shows
 * up. A link pushed into a leg belongs to that leg from then on; links kept outside a leg need
 * another owner. Joining moves the offsets of the new links on to the end of the leg, while
 * copying a whole result leaves lengths, keys and lane groups as they were.
 */
#include "RouteCalculation/RCResult.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "MapMatching/MMRecords.h"

namespace {

// The caller owns the returned link until it is pushed into a leg. The third part of the key stays
// 0, so links made here differ by tile, index and direction only. The direction goes both into the
// key and into m_bDir, which keeps the two in step.
RCResultLink* NewLink(int iTile, unsigned short usIndex, bool bDir, float fOffset, float fLength,
                      int iRole = RC_LINK_ROLE_NONE)
{
    RCResultLink* pLink = new RCResultLink();
    pLink->m_stKey = RC_LINK_KEY(GeoLineKey(iTile, usIndex, 0), bDir);
    pLink->m_bDir = bDir;
    pLink->m_fOffset = fOffset;
    pLink->m_fLength = fLength;
    pLink->m_iPlaceRole = iRole;
    return pLink;
}

// Leaves the direction out, so two links that differ only in direction look equal here. Each
// pointer is followed without a check: call it only on legs without null links.
std::vector<GeoLineKey> KeysOf(const RCResult& leg)
{
    std::vector<GeoLineKey> keys;
    for (const RCResultLink* pLink : leg.m_vecLink)
        keys.push_back(pLink->m_stKey.m_stKey);
    return keys;
}

// Frees links that a test built as input and never handed to a leg.
struct OwnedLinks
{
    // Runs on any way out of the test's scope, so a failed assertion that returns early still
    // frees the links.
    ~OwnedLinks()
    {
        for (RCResultLink* pLink : links)
            delete pLink;
    }
    // Passed to DeepAppend as it is and still the owner afterwards. A pointer from here that also
    // ended up in a leg would be deleted twice.
    std::vector<RCResultLink*> links;
};

}  // namespace

TEST(RCResultTest, DefaultsOfRecords)
{
    // A const object without an initialiser compiles only while the type itself sets its members,
    // by a constructor or by member initialisers.
    const RC_LINK_KEY key;
    EXPECT_FALSE(key.m_stKey.IsInit());
    EXPECT_TRUE(key.m_bDir);

    const RCPlace place;
    EXPECT_EQ(place.m_uiType, RC_PLACE_START);
    EXPECT_TRUE(place.m_stLinkKey.m_bDir);
    EXPECT_FALSE(place.m_bPassed);

    const RCResultLink link;
    EXPECT_TRUE(link.m_bDir);
    EXPECT_EQ(link.m_ucDiffId, 255);
    EXPECT_EQ(link.m_iPlaceRole, RC_LINK_ROLE_NONE);

    const RCResult leg;
    EXPECT_EQ(leg.m_stCond.m_uiCond, RC_COND_DISTANCE);
    EXPECT_EQ(leg.m_dLength, 0);

    RC_ROUT_CALCULATION_RESULT result;
    EXPECT_EQ(result.m_uiStatus, RC_STATUS_IDLE);
    EXPECT_FALSE(result.m_bLaneData);
    result.m_vecPlace.push_back(RCPlace());
    EXPECT_FALSE(result.IsExistRoute()) << "places without a leg are no route";
    result.m_uiStatus = RC_STATUS_SUCCESS;
    // The status and the place set above give clear something to undo; on a fresh record the two
    // checks that follow would prove nothing.
    result.clear();
    EXPECT_EQ(result.m_uiStatus, RC_STATUS_IDLE);
    EXPECT_TRUE(result.m_vecPlace.empty());

    // The matching records share the default rules.
    const _MM_MAP_MATCHING_RESULT mm;
    EXPECT_FALSE(mm.m_bValid);
    EXPECT_TRUE(mm.m_bDir);
    EXPECT_EQ(mm.m_iModel, MM_MODEL_SEARCH);
    EXPECT_FALSE(mm.m_stLinkKey.IsInit());
    _MM_VEHICLE_POSITION position;
    position.m_stPoint = CMPoint(116.3, 39.9);
    position.m_iStatus = 4;
    position.m_fHeading = 90;
    position.clear();
    EXPECT_EQ(position.m_iStatus, 11);
    EXPECT_EQ(position.m_fHeading, 0);
    EXPECT_EQ(position.m_stPoint, CMPoint(116.3, 39.9)) << "clear keeps the points";
}

// Keys are ordered by tile (signed, so -5 comes before 3), then by index, then by the third
// number, and last by direction, false before true. The fourth row shows the last two: 1 with true
// still comes before 2 with false.
TEST(RCResultTest, LinkKeyOrderAndAssignment)
{
    struct Case
    {
        RC_LINK_KEY a;
        RC_LINK_KEY b;
        bool bLess;  // a < b
        bool bEqual;
    };
    const Case cases[] = {
        {RC_LINK_KEY(GeoLineKey(-5, 9, 9), true), RC_LINK_KEY(GeoLineKey(3, 0, 0), true), true, false},
        {RC_LINK_KEY(GeoLineKey(3, 1, 0), false), RC_LINK_KEY(GeoLineKey(3, 1, 0), true), true, false},
        {RC_LINK_KEY(GeoLineKey(3, 1, 2), true), RC_LINK_KEY(GeoLineKey(3, 2, 0), true), true, false},
        {RC_LINK_KEY(GeoLineKey(3, 1, 1), true), RC_LINK_KEY(GeoLineKey(3, 1, 2), false), true, false},
        {RC_LINK_KEY(GeoLineKey(3, 1, 1), true), RC_LINK_KEY(GeoLineKey(3, 1, 1), true), false, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.a < c.b, c.bLess);
        // Holds for the equal pair as well: neither key is less than the other, which sorted
        // containers need to treat the two as one key.
        EXPECT_FALSE(c.b < c.a);
        EXPECT_EQ(c.a == c.b, c.bEqual);
        EXPECT_EQ(c.a != c.b, !c.bEqual);
    }
    // Starts with false, so that the assignment has a direction to change.
    RC_LINK_KEY key(false);
    key = GeoLineKey(7, 8, 9);
    EXPECT_TRUE(key.m_bDir) << "assigning a link key makes the direction true";
    EXPECT_EQ(key.m_stKey, GeoLineKey(7, 8, 9));
}

// The overlap is looked for from the first appended link. With 1, 2, 3 held and 2, 3, 4 appended,
// link 2 is found among the held ones, so 2 and 3 are skipped and 4 is added. If the first link is
// not held, a later repeat is kept: 4, 2, 5 goes in whole.
TEST(RCResultTest, DeepAppendSkipsTheOverlapOnly)
{
    struct Case
    {
        std::string strName;
        std::vector<int> held;       // tiles of the leg's links (index 0, direction true)
        std::vector<int> appended;   // tiles of the appended links
        int iStartRoleOf;            // tile whose held link is a start link, 0 none
        std::vector<int> expected;
        // The end of the held links: three of 10 m give 30, an empty leg gives 0.
        float fFirstNewOffset;
    };
    // Held links lie at offsets 0, 10, 20 ... each 10 m long.
    const Case cases[] = {
        {"overlap A, B", {1, 2, 3}, {2, 3, 4}, 0, {1, 2, 3, 4}, 30},
        {"first not held: all appended", {1, 2, 3}, {4, 2, 5}, 0, {1, 2, 3, 4, 2, 5}, 30},
        {"held start link is not an overlap", {1, 2, 3}, {2, 3, 4}, 2, {1, 2, 3, 2, 3, 4}, 30},
        {"empty leg starts at 0", {}, {4, 5}, 0, {4, 5}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.strName);
        RCResult leg;
        float fOffset = 0;
        for (int iTile : c.held)
        {
            leg.m_vecLink.push_back(
                NewLink(iTile, 0, true, fOffset, 10, iTile == c.iStartRoleOf ? RC_LINK_ROLE_START : RC_LINK_ROLE_NONE));
            fOffset += 10;
        }
        OwnedLinks input;
        // Offset 500 and length 7 differ from those of the held links: the copy must get a new
        // offset but keep its own length.
        for (int iTile : c.appended)
            input.links.push_back(NewLink(iTile, 0, true, 500, 7));
        leg.DeepAppend(input.links);
        std::vector<GeoLineKey> expected;
        for (int iTile : c.expected)
            expected.push_back(GeoLineKey(iTile, 0, 0));
        EXPECT_EQ(KeysOf(leg), expected);
        // The held links stay in front, so the first appended one stands at the index equal to
        // their number.
        const RCResultLink* pFirstNew = leg.m_vecLink[c.held.size()];
        EXPECT_FLOAT_EQ(pFirstNew->m_fOffset, c.fFirstNewOffset);
        EXPECT_FLOAT_EQ(pFirstNew->m_fLength, 7);
        for (const RCResultLink* pHeld : leg.m_vecLink)
        {
            for (const RCResultLink* pIn : input.links)
                EXPECT_NE(pHeld, pIn) << "appended links are copies";
        }
    }
}

// Link 2 ends the first leg and begins the second, so only link 3 is added, at offset 20. The
// links then cover 35 m, yet the leg's length is 20 + 25 = 45, because the lengths of the two legs
// are simply added.
TEST(RCResultTest, DeepAppendOfALegAddsItsWholeLengthAndNullChangesNothing)
{
    RCResult leg;
    leg.m_vecLink.push_back(NewLink(1, 0, true, 0, 10));
    leg.m_vecLink.push_back(NewLink(2, 0, true, 10, 10));
    leg.m_dLength = 20;
    RCResult second;
    second.m_vecLink.push_back(NewLink(2, 0, true, 0, 10));
    second.m_vecLink.push_back(NewLink(3, 0, true, 10, 15));
    second.m_dLength = 25;
    leg.DeepAppend(&second);
    EXPECT_EQ(KeysOf(leg), (std::vector<GeoLineKey>{GeoLineKey(1), GeoLineKey(2), GeoLineKey(3)}));
    EXPECT_DOUBLE_EQ(leg.m_dLength, 45) << "the skipped link's length counts too";
    EXPECT_FLOAT_EQ(leg.m_vecLink.back()->m_fOffset, 20);

    leg.DeepAppend(static_cast<const RCResult*>(nullptr));
    leg.DeepCopy(nullptr);
    EXPECT_EQ(leg.m_vecLink.size(), 3u);
    EXPECT_DOUBLE_EQ(leg.m_dLength, 45);
}

TEST(RCResultTest, CloneIsDeepAndClearingItLeavesTheSource)
{
    RC_ROUT_CALCULATION_RESULT source;
    source.m_uiStatus = RC_STATUS_SUCCESS;
    source.m_bLaneData = true;
    source.m_dLength = 55;
    // Tiles, lengths and names depend on the leg's number (lengths 20 and 21, tiles 10 and 20
    // against 11 and 21), so legs copied in the wrong order would not match.
    for (int iLeg = 0; iLeg < 2; ++iLeg)
    {
        RCResult* pLeg = new RCResult();
        pLeg->m_stCond.m_uiCond = RC_COND_TIME;
        pLeg->m_dLength = 20 + iLeg;
        pLeg->m_stStart.m_strName = "start " + std::to_string(iLeg);
        pLeg->m_vecLink.push_back(NewLink(10 + iLeg, 1, true, 0, 10));
        pLeg->m_vecLink.push_back(NewLink(20 + iLeg, 2, false, 10, 12));
        RCLaneGroupInfo group;
        group.m_stKey = ME_LANE_SECTION_KEY(GeoLineKey(20 + iLeg, 2, 0), 4);
        group.m_vecLaneInfo.push_back(RCLaneInfo());
        pLeg->m_vecLink.back()->m_vecLaneGroup.push_back(group);
        source.m_vecResult.push_back(pLeg);
        source.m_vecPlace.push_back(RCPlace());
    }

    // The clone is a new heap object owned by the caller.
    std::unique_ptr<RC_ROUT_CALCULATION_RESULT> pClone(source.clone());
    ASSERT_EQ(pClone->m_vecResult.size(), 2u);
    EXPECT_EQ(pClone->m_uiStatus, RC_STATUS_SUCCESS);
    EXPECT_TRUE(pClone->m_bLaneData);
    EXPECT_DOUBLE_EQ(pClone->m_dLength, 55);
    EXPECT_EQ(pClone->m_vecPlace.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        const RCResult* pSrc = source.m_vecResult[i];
        const RCResult* pCopy = pClone->m_vecResult[i];
        EXPECT_NE(pSrc, pCopy);
        EXPECT_EQ(pCopy->m_stCond.m_uiCond, RC_COND_TIME);
        EXPECT_DOUBLE_EQ(pCopy->m_dLength, pSrc->m_dLength);
        EXPECT_EQ(pCopy->m_stStart.m_strName, pSrc->m_stStart.m_strName);
        ASSERT_EQ(pCopy->m_vecLink.size(), pSrc->m_vecLink.size());
        for (size_t j = 0; j < pSrc->m_vecLink.size(); ++j)
        {
            EXPECT_NE(pCopy->m_vecLink[j], pSrc->m_vecLink[j]);
            EXPECT_EQ(pCopy->m_vecLink[j]->m_stKey, pSrc->m_vecLink[j]->m_stKey);
            EXPECT_EQ(pCopy->m_vecLink[j]->m_vecLaneGroup.size(), pSrc->m_vecLink[j]->m_vecLaneGroup.size());
        }
    }

    // The copy is emptied while the source is still in use. If the two shared legs or links, the
    // reads below would touch freed memory.
    pClone->clear();
    EXPECT_FALSE(pClone->IsExistRoute());
    ASSERT_EQ(source.m_vecResult.size(), 2u);
    // The second link of the second leg: tile 20 + 1 = 21, index 2.
    EXPECT_EQ(source.m_vecResult[1]->m_vecLink[1]->m_stKey.m_stKey, GeoLineKey(21, 2, 0));
    EXPECT_EQ(source.m_vecResult[1]->m_vecLink[1]->m_vecLaneGroup[0].m_stKey.m_usLaneGroupId, 4);
    source.clear();
}

TEST(RCResultTest, AssignCloneReplacesTheLegsByCopiesOfItsOwn)
{
    RC_ROUT_CALCULATION_RESULT source;
    source.m_uiStatus = RC_STATUS_SUCCESS;
    source.m_dLength = 30;
    source.m_vecResult.push_back(new RCResult());
    source.m_vecResult.back()->m_vecLink.push_back(NewLink(7, 3, true, 0, 30));
    source.m_vecPlace.resize(2);

    RC_ROUT_CALCULATION_RESULT held;
    held.m_vecResult.push_back(new RCResult());  // freed by the assignment
    held.m_vecResult.back()->m_vecLink.push_back(NewLink(1, 1, true, 0, 5));
    held.AssignClone(source);
    // Freeing the old legs before copying would destroy the source here, since both are the same
    // object; the leg must survive.
    held.AssignClone(held);  // itself: nothing
    ASSERT_EQ(held.m_vecResult.size(), 1u);
    EXPECT_NE(held.m_vecResult[0], source.m_vecResult[0]);
    EXPECT_EQ(held.m_uiStatus, RC_STATUS_SUCCESS);
    EXPECT_DOUBLE_EQ(held.m_dLength, 30);
    EXPECT_EQ(held.m_vecPlace.size(), 2u);

    source.clear();  // the held copy lives on
    ASSERT_EQ(held.m_vecResult[0]->m_vecLink.size(), 1u);
    EXPECT_EQ(held.m_vecResult[0]->m_vecLink[0]->m_stKey.m_stKey, GeoLineKey(7, 3, 0));
    // The source was cleared above, so its idle status and its lack of legs are what gets copied,
    // and the legs held until now go.
    held.AssignClone(source);  // an empty result empties it
    EXPECT_FALSE(held.IsExistRoute());
    EXPECT_EQ(held.m_uiStatus, RC_STATUS_IDLE);
}

// A leg holding a null link (a publisher's fault) is copied without it
// instead of crashing every observer that keeps a copy.
TEST(RCResultTest, CloneLeavesOutNullLinks)
{
    RCResult leg;
    leg.m_vecLink.push_back(NewLink(10, 1, true, 0, 10));
    leg.m_vecLink.push_back(nullptr);
    leg.m_vecLink.push_back(NewLink(11, 2, true, 10, 5));
    std::unique_ptr<RCResult> pCopy(leg.clone());
    EXPECT_EQ(KeysOf(*pCopy), (std::vector<GeoLineKey>{GeoLineKey(10, 1, 0), GeoLineKey(11, 2, 0)}));
}
