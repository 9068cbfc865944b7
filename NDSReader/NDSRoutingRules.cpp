// The flexible attribute maps of a routing tile: turn rules of links and
// simple intersections (transition masks, continued turn restrictions) with
// their conditions, and the intermediate down links of coarse links.

#include <cstddef>
#include <cstdint>

#include "Common/log/CMLog.h"
#include "NDSReader/NDSAttributeMapWalk.h"
#include "NDSReader/NDSReadHelpers.h"
#include "NDSReader/NDSRoutingTile.h"

namespace {

namespace attrmaps = nds::common::flexattr::attrmaps;
namespace attrdefs = nds::common::flexattr::attrdefs;
using attrmaps::AttributeValue;

// Returned by value: a log4cplus logger is a handle to shared state, so the copy is cheap.
log4cplus::Logger Logger()
{
    return GetSubLogger("NDSReader");
}

// The feature id a map leaves unset.
constexpr unsigned short NO_ID = 0xFFFF;

// Attribute type codes of the maps read here.
enum : unsigned short
{
    // Codes 8, 9 and 10 carry the same kind of rule but in values of different width at slot 0:
    // 16, 32 and 64 bits. ReadTransitionMask needs the code to pick the accessor.
    CODE_TRANSITION_MASK_2_4 = 8,
    CODE_TRANSITION_MASK_5 = 9,
    CODE_TRANSITION_MASK_6_8 = 10,
    // Codes 154 and 155 share the value type ContinuedTurnRestriction but have an accessor each
    // and end in separate lists of the record.
    CODE_BACKWARDS_CONTINUED_TURN_RESTRICTION = 154,
    CODE_CONTINUED_TURN_RESTRICTION = 155,
    // Not a rule: the rule pass merges these links into the down-link lists, while
    // ParseIntermediateDownLinkAttrs stores them as records of their own.
    CODE_INTERMEDIATE_DOWNLINKS = 1040,
};

// Value slots of a rule entry.
enum : std::size_t
{
    // Slot 0 holds what the attribute type code promises, slots 1 to 8 the conditions. Meaning
    // goes by position, so each read also checks the kind of the value found there.
    SLOT_RULE = 0,
    SLOT_TIME_RANGE_OF_DAY = 1,
    SLOT_DAYS_OF_WEEK = 2,
    SLOT_DAYS_OF_MONTH = 3,
    SLOT_MONTHS_OF_YEAR = 4,
    SLOT_METRIC_WEIGHT = 5,
    SLOT_VEHICLE_TYPES = 6,
    SLOT_BIG_VEHICLES = 7,
    SLOT_PUBLIC_SERVICE_VEHICLES = 8,
};

// Sets bit n of bits when flag is set.
template <class T>
void Put(T& bits, unsigned int n, bool flag)
{
    // Bits are set here and not cleared, so the target has to start at zero. Shifting T(1) instead
    // of a plain int keeps bit 31 well defined for a 32-bit unsigned T.
    if (flag)
        bits = static_cast<T>(bits | (T(1) << n));
}

// The value of a slot by its accessor, or null when the slot is missing or
// holds another kind.
template <class T>
const T* SlotAs(const std::vector<AttributeValue>& values, std::size_t slot, const T* (AttributeValue::*get)() const)
{
    // The size test comes first, so a value list that ends early reads as missing slots instead of
    // running past its end.
    return slot < values.size() ? (values[slot].*get)() : nullptr;
}

// Fills the terms of a rule from slots 1 .. 8. A slot that is missing or
// holds another kind leaves its term zero; returns how many did.
std::size_t FillTerms(const std::vector<AttributeValue>& values, RULETerms& terms)
{
    // Counts slots, from 0 to 8. The conditions are independent: one missing slot does not stop
    // the later ones from being read.
    std::size_t missing = 0;
    if (const attrdefs::TimeRangeOfDay* p = SlotAs(values, SLOT_TIME_RANGE_OF_DAY, &AttributeValue::timeRangeOfDay))
    {
        // The inclusive flag gets a byte of its own here; in the day, month and vehicle terms it
        // is the bit after the last item.
        terms.m_ucStartHour = p->startTime.hours;
        terms.m_ucStartMinute = p->startTime.minutes;
        terms.m_ucEndHour = p->endTime.hours;
        terms.m_ucEndMinute = p->endTime.minutes;
        terms.m_ucTimeInclusive = p->isInclusive ? 1 : 0;
    }
    else
    {
        ++missing;
    }
    if (const attrdefs::DaysOfWeek* p = SlotAs(values, SLOT_DAYS_OF_WEEK, &AttributeValue::daysOfWeek))
    {
        // The array order is the bit order: Sunday is bit 0, Saturday bit 6, inclusive bit 7.
        // Monday to Friday, inclusive, gives 0x3E + 0x80 = 0xBE. Reordering the array changes the
        // stored format.
        const bool days[] = {p->isSunday,   p->isMonday, p->isTuesday,  p->isWednesday,
                             p->isThursday, p->isFriday, p->isSaturday, p->isInclusive};
        for (unsigned int n = 0; n < 8; ++n)
            Put(terms.m_ucDaysOfWeek, n, days[n]);
    }
    else
    {
        ++missing;
    }
    if (const attrdefs::DaysOfMonth* p = SlotAs(values, SLOT_DAYS_OF_MONTH, &AttributeValue::daysOfMonth))
    {
        // Day d goes to bit d - 1 and inclusive to bit 31, which fills the 32-bit word. Days 1 and
        // 15, inclusive, give 0x80004001.
        const bool days[] = {p->isDay1,  p->isDay2,  p->isDay3,  p->isDay4,  p->isDay5,  p->isDay6,  p->isDay7,
                             p->isDay8,  p->isDay9,  p->isDay10, p->isDay11, p->isDay12, p->isDay13, p->isDay14,
                             p->isDay15, p->isDay16, p->isDay17, p->isDay18, p->isDay19, p->isDay20, p->isDay21,
                             p->isDay22, p->isDay23, p->isDay24, p->isDay25, p->isDay26, p->isDay27, p->isDay28,
                             p->isDay29, p->isDay30, p->isDay31, p->isInclusive};
        for (unsigned int n = 0; n < 32; ++n)
            Put(terms.m_uiDaysOfMonth, n, days[n]);
    }
    else
    {
        ++missing;
    }
    if (const attrdefs::MonthsOfYear* p = SlotAs(values, SLOT_MONTHS_OF_YEAR, &AttributeValue::monthsOfYear))
    {
        // January is bit 0, December bit 11, inclusive bit 12. December to February, inclusive,
        // gives 0x800 + 0x003 + 0x1000 = 0x1803.
        const bool months[] = {p->january, p->february, p->march,     p->april,   p->may,      p->june,     p->july,
                               p->august,  p->september, p->october, p->november, p->december, p->isInclusive};
        for (unsigned int n = 0; n < 13; ++n)
            Put(terms.m_usMonths, n, months[n]);
    }
    else
    {
        ++missing;
    }
    // Copied as the map stores it. Since a missing slot leaves 0, a reader of the terms cannot
    // tell it from a stored 0; the difference shows in the returned count.
    if (const std::uint16_t* p = SlotAs(values, SLOT_METRIC_WEIGHT, &AttributeValue::metricWeight))
        terms.m_usWeight = *p;
    else
        ++missing;
    if (const attrdefs::FrequentlyUsedVehicleTypes* p =
            SlotAs(values, SLOT_VEHICLE_TYPES, &AttributeValue::frequentlyUsedVehicleTypes))
    {
        // Inclusive is bit 7. Trucks (bit 2) and buses (bit 4) without the inclusive flag give
        // 0x14.
        const bool kinds[] = {p->isMotorizedVehicle, p->isPersonalCar, p->isTruck, p->isMotorcycle, p->isBus,
                              p->isNotLightMotorizedVehicle, p->isCommercialVehicle, p->isInclusive};
        for (unsigned int n = 0; n < 8; ++n)
            Put(terms.m_ucVehicleTypes, n, kinds[n]);
    }
    else
    {
        ++missing;
    }
    if (const attrdefs::BigVehicles* p = SlotAs(values, SLOT_BIG_VEHICLES, &AttributeValue::bigVehicles))
    {
        // There are six kinds here, so inclusive sits at bit 6, not at bit 7 as in the other two
        // vehicle terms. A tanker entry, inclusive, gives 0x10 + 0x40 = 0x50.
        const bool kinds[] = {p->isMiniVan, p->isOneBoxTypeVehicle, p->isLightTruck, p->isNormalTruck,
                              p->isTanker,  p->isRecreationVehicle, p->isInclusive};
        for (unsigned int n = 0; n < 7; ++n)
            Put(terms.m_ucBigVehicles, n, kinds[n]);
    }
    else
    {
        ++missing;
    }
    if (const attrdefs::PublicServiceVehicles* p =
            SlotAs(values, SLOT_PUBLIC_SERVICE_VEHICLES, &AttributeValue::publicServiceVehicles))
    {
        // Seven kinds, then inclusive at bit 7. Taxi (bit 4) and emergency (bit 5), not inclusive,
        // give 0x30.
        const bool kinds[] = {p->isPublicBus, p->isSchoolBus, p->isTrolley, p->isTram,
                              p->isTaxi,      p->isEmergency, p->isMail,    p->isInclusive};
        for (unsigned int n = 0; n < 8; ++n)
            Put(terms.m_ucPublicServiceVehicles, n, kinds[n]);
    }
    else
    {
        ++missing;
    }
    return missing;
}

// The transition mask of a rule entry of code 8, 9 or 10, zero-extended;
// false when slot 0 does not hold a mask of the code's width.
bool ReadTransitionMask(unsigned short code, const std::vector<AttributeValue>& values, unsigned long long& mask)
{
    if (code == CODE_TRANSITION_MASK_2_4)
    {
        if (const std::uint16_t* p = SlotAs(values, SLOT_RULE, &AttributeValue::transitionMask2_4Val))
        {
            // The source is unsigned, so widening adds zero bits: 0x8001 stays 0x8001 and no sign
            // bit spreads into the upper part.
            mask = *p;
            return true;
        }
    }
    else if (code == CODE_TRANSITION_MASK_5)
    {
        if (const std::uint32_t* p = SlotAs(values, SLOT_RULE, &AttributeValue::transitionMask5Val))
        {
            mask = *p;
            return true;
        }
    }
    else if (code == CODE_TRANSITION_MASK_6_8)
    {
        if (const std::uint64_t* p = SlotAs(values, SLOT_RULE, &AttributeValue::transitionMask6_8Val))
        {
            mask = *p;
            return true;
        }
    }
    // Reached for a value of the wrong kind as well as for a code that is no mask code; mask is
    // left untouched in both cases.
    return false;
}

// The codes the rule pass reads: rules and the intermediate down links it
// merges. Transition masks of 9 to 16 links (code 11) and other codes are
// skipped.
bool IsReadByRulePass(unsigned short code)
{
    // This list and the branches in ParseRuleTurnAttrs belong together: a code added here without
    // a branch there is walked and then dropped without a log line.
    switch (code)
    {
    case CODE_TRANSITION_MASK_2_4:
    case CODE_TRANSITION_MASK_5:
    case CODE_TRANSITION_MASK_6_8:
    case CODE_BACKWARDS_CONTINUED_TURN_RESTRICTION:
    case CODE_CONTINUED_TURN_RESTRICTION:
    case CODE_INTERMEDIATE_DOWNLINKS:
        return true;
    default:
        return false;
    }
}

// The filter of the second walk. Because of it, the callback in ParseIntermediateDownLinkAttrs
// does not test the code again.
bool IsIntermediateDownLinks(unsigned short code)
{
    return code == CODE_INTERMEDIATE_DOWNLINKS;
}

// What went wrong in the attribute maps, logged once after it.
struct MapFaults
{
    // The counters tally different things: ruleValues, terms, toLinks and downValues rise at most
    // once per entry, downLinks once for each link that is dropped.
    std::size_t ruleValues = 0;   // entries without a rule value of the code's kind
    std::size_t terms = 0;        // entries with terms missing or of another kind
    std::size_t toLinks = 0;      // complex rules with a to-link outside the external list
    std::size_t downLinks = 0;    // intermediate down links outside the external list
    std::size_t downValues = 0;   // 1040 entries without an intermediate down-link value
};

// The rule pass's walk: the entries of simple intersections and of links in
// both directions, of the maps whose code the pass reads; maps without a
// code and entries whose feature is not of their map's reference type are
// skipped with a log line.
class RuleMapWalk : public NDSAttributeMapWalk
{
public:
    // The two passes share this walk and differ in the predicate they hand in, which must not be
    // null. The tile id serves the log lines.
    RuleMapWalk(int iTile, bool (*wanted)(unsigned short))
        : NDSAttributeMapWalk(ReferenceTypeBit(attrmaps::ReferenceType::ROUTING_SIMPLE_INTERSECTION) |
                                  ReferenceTypeBit(attrmaps::ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS),
                              true, true),
          m_iTile(iTile), m_wanted(wanted)
    {
    }

protected:
    // Decides by the type code alone, before any entry of the map is looked at.
    bool Wants(unsigned short usCode) const override { return m_wanted(usCode); }
    void MapCountMismatch(std::size_t given, std::size_t types, std::size_t maps) override
    {
        // The smallest of the three counts is read, so neither list is indexed past its end. Given
        // 5 with 4 types and 6 maps, 4 are read and logged; given 3 with 4 and 4, 3 are read
        // silently, since the stated count was met and the lists agree.
        const std::size_t read = BoundedCount(given, BoundedCount(types, maps));
        if (read != given || types != maps)
            NDS_REPAIR_WARN_FMT(Logger(), "routing tile %d: attributeMaps gives %u maps and holds %zu types and %zu "
                                          "maps; %zu read",
                                m_iTile, static_cast<unsigned int>(given), types, maps, read);
    }
    void UncodedMapSkipped(std::size_t map) override
    {
        // Without a code there is nothing to ask the predicate about, so the map cannot be
        // assigned to a pass.
        NDS_REPAIR_WARN_FMT(Logger(), "routing tile %d: attribute map %zu names no attribute type code; skipped",
                            m_iTile, map);
    }
    void EntryCountMismatch(std::size_t map, std::size_t given, std::size_t held) override
    {
        // Only a count above the entries held is logged.
        if (given > held)
            NDS_REPAIR_WARN_FMT(Logger(),
                                "routing tile %d: attribute map %zu gives %u entries but holds %zu; %zu read",
                                m_iTile, map, static_cast<unsigned int>(given), held, BoundedCount(given, held));
    }
    void MapDone(std::size_t map, const attrmaps::AttributeTypeRef& type, std::size_t foreign) override
    {
        // One line per map with the number of entries, not one per entry. front() relies on the
        // map having a code; maps without one are reported through UncodedMapSkipped.
        if (foreign > 0)
            NDS_REPAIR_WARN_FMT(Logger(), "routing tile %d: %zu entries of attribute map %zu (code %u) name a feature "
                                          "of another kind than the map's reference type %u; skipped",
                                m_iTile, foreign, map, static_cast<unsigned int>(type.attributeTypeCodes.front()),
                                static_cast<unsigned int>(type.referenceType));
    }

private:
    int m_iTile;
    bool (*m_wanted)(unsigned short);
};

}  // namespace

// Shared by both passes, so they resolve tiles and drop links alike. The order of the references
// is kept. skipped is added to, not reset, which lets a caller total it over many entries.
std::vector<DownLink> NDSRoutingTile::IntermediateDownLinksOf(const attrdefs::RouteIntermediateDownLinkElement& element,
                                                              std::size_t& skipped) const
{
    std::vector<DownLink> links;
    // The stated count may differ from the list's length; bounding it keeps the index below inside
    // toLink.
    const std::size_t n = BoundedCount(element.numRefs, element.toLink.size());
    for (std::size_t k = 0; k < n; ++k)
    {
        const nds::common::ExternalLinkReference& to = element.toLink[k];
        int iTile = 0;
        // Links store a packed tile id, not the tile-local index. An index that cannot be resolved
        // costs just this link: with three references and the second unknown, two links are
        // returned and skipped rises by one. Continued turn restrictions are stricter and lose the
        // whole rule.
        if (!MapExternalTile(to.extTileIdx, iTile))
        {
            ++skipped;
            continue;
        }
        links.push_back(DownLink(iTile, to.tileExternalLinkReference.linkId,
                                 to.tileExternalLinkReference.positiveLinkDirection ? 1 : 0));
    }
    return links;
}

// Puts the intermediate links just before the last down link, in their own order. A list A, B with
// x, y becomes A, x, y, B; a list A, B, C, D becomes A, B, C, x, y, D. The down links of the tile
// must be in m_stDownLinks before this runs, or there is nothing to merge into.
void NDSRoutingTile::MergeIntermediateDownLinks(unsigned short usLinkId, const std::vector<DownLink>& vecLinks)
{
    NDSDownLinkRef* pRef = m_stDownLinks.Find(LinkKey(GetKey(), usLinkId));
    // A link without a down-link record is passed over: none is created and nothing is logged.
    if (pRef == nullptr)
        return;
    // Taken by reference, so the insert below changes the list held by the record, not a copy.
    std::vector<DownLink>& list = pRef->GetDownLinks();
    // Between the first and the second of two down links, between the third
    // and the fourth of four; lists of other lengths stay as they are.
    if (list.size() == 2)
        list.insert(list.begin() + 1, vecLinks.begin(), vecLinks.end());
    else if (list.size() == 4)
        list.insert(list.begin() + 3, vecLinks.begin(), vecLinks.end());
}

// Walks the attribute maps once and hands each wanted entry to the lambda, which either merges
// down links or builds one rule and adds it to the record of its feature. Damaged entries are
// counted and skipped, so the result is still 0; -1 means there was nothing to walk.
int NDSRoutingTile::ParseRuleTurnAttrs()
{
    if (!m_pRawTile || !m_pRawTile->attributeMaps)
        return -1;
    MapFaults faults;
    // Captures the counters by reference, which is fine because the walk calls it while this
    // function is still running. A return inside it ends one entry, not the walk.
    const auto read = [this, &faults](const NDSAttributeMapEntry& entry) {
        const unsigned short code = entry.FirstCode();
        const unsigned short usLinkId = entry.m_feature.m_usLinkId;
        const std::vector<AttributeValue>& values = entry.m_values;
        // Handled first and left early: these entries have no conditions and must not reach the
        // code that fills terms and creates a rule record.
        if (code == CODE_INTERMEDIATE_DOWNLINKS)
        {
            // Set before the value is checked, so an entry without a usable down-link value sets
            // it too.
            m_bMapsHoldIntermediate = true;
            const attrdefs::RouteIntermediateDownLinkElement* pElement =
                SlotAs(values, SLOT_RULE, &AttributeValue::intermediateDownLinks);
            if (pElement == nullptr)
            {
                ++faults.downValues;
                return;
            }
            MergeIntermediateDownLinks(usLinkId, IntermediateDownLinksOf(*pElement, faults.downLinks));
            return;
        }

        // Both forms are prepared, but an entry fills just one; bSimple chooses it here and again
        // when the rule is stored.
        RULESimple simple;
        RULEComplex complex;
        const bool bSimple = code == CODE_TRANSITION_MASK_2_4 || code == CODE_TRANSITION_MASK_5 ||
                             code == CODE_TRANSITION_MASK_6_8;
        if (bSimple)
        {
            // A failed read leaves before the record lookup, so a damaged entry does not create an
            // empty rule record.
            if (!ReadTransitionMask(code, values, simple.m_ullMask))
            {
                ++faults.ruleValues;
                return;
            }
        }
        else if (code == CODE_CONTINUED_TURN_RESTRICTION || code == CODE_BACKWARDS_CONTINUED_TURN_RESTRICTION)
        {
            // Each code asks for its own kind, so a forward restriction stored under the backward
            // code counts as a missing rule value.
            const attrdefs::ContinuedTurnRestriction* pRestriction =
                code == CODE_CONTINUED_TURN_RESTRICTION
                    ? SlotAs(values, SLOT_RULE, &AttributeValue::continuedTurnRestriction)
                    : SlotAs(values, SLOT_RULE, &AttributeValue::backwardsContinuedTurnRestriction);
            if (pRestriction == nullptr)
            {
                ++faults.ruleValues;
                return;
            }
            const std::size_t n = BoundedCount(pRestriction->numOfLinks, pRestriction->baseRouteLinkReference.size());
            for (std::size_t k = 0; k < n; ++k)
            {
                const nds::common::LinkReferenceChoice& choice = pRestriction->baseRouteLinkReference[k];
                RULEComplexToLinks to;
                // The choice gives the direction for both kinds of reference, so it is read before
                // they are told apart.
                to.m_ucPositiveDirection = choice.positiveLinkDirection() ? 1 : 0;
                if (!choice.isExternalLinkReference())
                {
                    // An internal reference carries no tile; it means a link of this tile, so the
                    // tile's own key is filled in.
                    to.m_iTileId = GetKey();
                    to.m_usLinkId = choice.internalLinkReference().linkId;
                }
                else
                {
                    const nds::common::ExternalLinkReference& external = choice.externalLinkReference();
                    // A chain with a link of unknown tile names another path:
                    // the whole rule goes.
                    if (!MapExternalTile(external.extTileIdx, to.m_iTileId))
                    {
                        // The chain built so far is local to this call and vanishes with it. If
                        // the second of three links is unknown, no part of the rule is stored and
                        // toLinks rises by one.
                        ++faults.toLinks;
                        return;
                    }
                    to.m_usLinkId = external.tileExternalLinkReference.linkId;
                }
                // Appended in the order of the map's references, so the chain keeps its sequence.
                complex.m_vecToLinks.push_back(to);
            }
        }
        else
        {
            return;
        }

        // Missing conditions do not cost the rule: it is kept with those terms zero. An entry
        // lacking three slots still adds one to faults.terms.
        RULETerms terms;
        if (FillTerms(values, terms) > 0)
            ++faults.terms;
        // Rules with the same link and intersection ids in this tile gather in one record,
        // whichever map or code they come from.
        const RuleTurnAttrKey key(GetKey(), usLinkId, entry.m_feature.m_usIntersectionId);
        NDSRuleTurnAttr* pRecord = m_stRules.Find(key);
        if (pRecord == nullptr)
        {
            // The store takes ownership; the pointer it returns is used to add the rule below.
            pRecord = m_stRules.Insert(key, std::make_unique<NDSRuleTurnAttr>(key));
        }
        if (bSimple)
        {
            // Conditions belong to the single rule, not to the record, so rules of one feature can
            // hold at different times or for different vehicles.
            simple.m_stTerms = terms;
            pRecord->AddRuleSimple(simple);
        }
        else
        {
            complex.m_stTerms = terms;
            if (code == CODE_CONTINUED_TURN_RESTRICTION)
                pRecord->AddRuleComplex(complex);
            else
                pRecord->AddRuleBackwardComplex(complex);
        }
    };
    // The walk finishes before the counters are read below, so each log line gives the total for
    // the tile.
    RuleMapWalk(GetKey(), IsReadByRulePass).Walk(*m_pRawTile->attributeMaps, read);
    if (faults.ruleValues > 0)
        NDS_REPAIR_WARN_FMT(Logger(),
                            "routing tile %d: %zu rule entries hold no rule value of their code's kind; skipped",
                            GetKey(), faults.ruleValues);
    // Unlike the other faults reported here, this one leaves the rules in place.
    if (faults.terms > 0)
        NDS_REPAIR_WARN_FMT(Logger(),
                            "routing tile %d: %zu rules lack condition values or hold values of another kind at "
                            "their slots; those conditions are left zero",
                            GetKey(), faults.terms);
    if (faults.toLinks > 0)
        NDS_REPAIR_WARN_FMT(Logger(),
                            "routing tile %d: %zu continued turn restrictions name a link of an external tile index "
                            "outside the external tile-id list; skipped",
                            GetKey(), faults.toLinks);
    if (faults.downValues > 0)
        NDS_REPAIR_WARN_FMT(Logger(), "routing tile %d: %zu intermediate down-link entries hold no down-link value; "
                                      "skipped",
                            GetKey(), faults.downValues);
    if (faults.downLinks > 0)
        NDS_REPAIR_WARN_FMT(Logger(),
                            "routing tile %d: %zu intermediate down links name an external tile index outside the "
                            "external tile-id list; skipped",
                            GetKey(), faults.downLinks);
    return 0;
}

// Reads the maps a second time, for intermediate down links alone, and keeps them as records per
// link. The released case has to be tested first: the raw pointer is null then, and the next test
// would answer -1 even for a tile whose maps had been read.
int NDSRoutingTile::ParseIntermediateDownLinkAttrs()
{
    // A record released once read had nothing left for this reading.
    if (!m_pRawTile && m_bRawReleased)
        return m_bReleasedWithMaps ? 0 : -1;
    // Leaves without marking the reading as done, so a later call can still convert once the
    // object is held.
    if (!m_pRawTile || !m_pRawTile->attributeMaps)
        return -1;
    MapFaults faults;
    const auto read = [this, &faults](const NDSAttributeMapEntry& entry) {
        const unsigned short usLinkId = entry.m_feature.m_usLinkId;
        // An entry without a link id, such as one for an intersection, has no key in this store.
        // It is not counted as a fault.
        if (usLinkId == NO_ID)
            return;
        const attrdefs::RouteIntermediateDownLinkElement* pElement =
            SlotAs(entry.m_values, SLOT_RULE, &AttributeValue::intermediateDownLinks);
        if (pElement == nullptr)
        {
            ++faults.downValues;
            return;
        }
        const LinkKey key(GetKey(), usLinkId);
        NDSAttrIntermediateDownLink* pRecord = m_stIntermediateDownLinks.Find(key);
        // Several entries for one link share a record. It is created before the targets are
        // resolved, so a link whose targets are all dropped still has a record, with no links from
        // that entry.
        if (pRecord == nullptr)
        {
            pRecord = m_stIntermediateDownLinks.Insert(key, std::make_unique<NDSAttrIntermediateDownLink>(key));
        }
        // The helper's links are converted to the record's own type one by one; dropped targets
        // were already counted inside the helper.
        for (const DownLink& link : IntermediateDownLinksOf(*pElement, faults.downLinks))
            pRecord->AddIntermediateDownLink(
                IntermediateDownLink(link.m_iTileId, link.m_usLinkId, link.m_ucPositiveDirection));
    };
    // Uses the narrower filter, so maps with turn rules do not reach the callback.
    RuleMapWalk(GetKey(), IsIntermediateDownLinks).Walk(*m_pRawTile->attributeMaps, read);
    if (faults.downValues > 0 || faults.downLinks > 0)
        NDS_REPAIR_WARN_FMT(Logger(),
                            "routing tile %d: %zu intermediate down-link entries without a down-link value and %zu "
                            "down links outside the external tile-id list skipped",
                            GetKey(), faults.downValues, faults.downLinks);
    // Set before the release call, so that this reading counts as done when it is decided whether
    // the raw tile is still needed. After that call m_pRawTile may be null; nothing below uses it.
    m_bIntermediateRead = true;
    ReleaseRawWhenRead();
    return 0;
}
