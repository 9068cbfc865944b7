// The flexible attribute maps of a routing tile: turn rules of links and
// simple intersections (transition masks, continued turn restrictions) with
// their conditions, and the intermediate down links of coarse links.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "Common/log/CMLog.h"
#include "NDSReader/NDSRoutingTile.h"

namespace {

namespace attrmaps = nds::common::flexattr::attrmaps;
namespace attrdefs = nds::common::flexattr::attrdefs;
using attrmaps::AttributeValue;

log4cplus::Logger Logger()
{
    return GetSubLogger("NDSReader");
}

// The feature id a map leaves unset.
constexpr unsigned short NO_ID = 0xFFFF;

// Attribute type codes of the maps read here.
enum : unsigned short
{
    CODE_TRANSITION_MASK_2_4 = 8,
    CODE_TRANSITION_MASK_5 = 9,
    CODE_TRANSITION_MASK_6_8 = 10,
    CODE_BACKWARDS_CONTINUED_TURN_RESTRICTION = 154,
    CODE_CONTINUED_TURN_RESTRICTION = 155,
    CODE_INTERMEDIATE_DOWNLINKS = 1040,
};

// Value slots of a rule entry.
enum : std::size_t
{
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

std::size_t Bounded(std::size_t count, std::size_t entries)
{
    return std::min(count, entries);
}

// Sets bit n of bits when flag is set.
template <class T>
void Put(T& bits, unsigned int n, bool flag)
{
    if (flag)
        bits = static_cast<T>(bits | (T(1) << n));
}

// The value of a slot by its accessor, or null when the slot is missing or
// holds another kind.
template <class T>
const T* SlotAs(const std::vector<AttributeValue>& values, std::size_t slot, const T* (AttributeValue::*get)() const)
{
    return slot < values.size() ? (values[slot].*get)() : nullptr;
}

// Fills the terms of a rule from slots 1 .. 8. A slot that is missing or
// holds another kind leaves its term zero; returns how many did.
std::size_t FillTerms(const std::vector<AttributeValue>& values, RULETerms& terms)
{
    std::size_t missing = 0;
    if (const attrdefs::TimeRangeOfDay* p = SlotAs(values, SLOT_TIME_RANGE_OF_DAY, &AttributeValue::timeRangeOfDay))
    {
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
        const bool months[] = {p->january, p->february, p->march,     p->april,   p->may,      p->june,     p->july,
                               p->august,  p->september, p->october, p->november, p->december, p->isInclusive};
        for (unsigned int n = 0; n < 13; ++n)
            Put(terms.m_usMonths, n, months[n]);
    }
    else
    {
        ++missing;
    }
    if (const std::uint16_t* p = SlotAs(values, SLOT_METRIC_WEIGHT, &AttributeValue::metricWeight))
        terms.m_usWeight = *p;
    else
        ++missing;
    if (const attrdefs::FrequentlyUsedVehicleTypes* p =
            SlotAs(values, SLOT_VEHICLE_TYPES, &AttributeValue::frequentlyUsedVehicleTypes))
    {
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
    return false;
}

// The codes the rule pass reads: rules and the intermediate down links it
// merges. Transition masks of 9 to 16 links (code 11) and other codes are
// skipped.
bool IsReadByRulePass(unsigned short code)
{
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

bool IsIntermediateDownLinks(unsigned short code)
{
    return code == CODE_INTERMEDIATE_DOWNLINKS;
}

// What went wrong in the attribute maps, logged once after it.
struct MapFaults
{
    std::size_t ruleValues = 0;   // entries without a rule value of the code's kind
    std::size_t terms = 0;        // entries with terms missing or of another kind
    std::size_t toLinks = 0;      // complex rules with a to-link outside the external list
    std::size_t downLinks = 0;    // intermediate down links outside the external list
    std::size_t downValues = 0;   // 1040 entries without an intermediate down-link value
};

}  // namespace

void NDSRoutingTile::ForEachOneFeatureEntry(
    const std::function<bool(unsigned short)>& wanted,
    const std::function<void(unsigned short, unsigned short, unsigned short, const attrmaps::AttrValues4OneFeature&)>&
        f) const
{
    const attrmaps::AttributeMapList& maps = *m_pRawTile->attributeMaps;
    const std::size_t n = Bounded(maps.numMaps, std::min(maps.attrTypeRef.size(), maps.attrMap.size()));
    if (n != maps.numMaps || maps.attrTypeRef.size() != maps.attrMap.size())
        LOG4CPLUS_WARN_FMT(Logger(), "routing tile %d: attributeMaps gives %u maps and holds %zu types and %zu maps; "
                                     "%zu read",
                           GetKey(), static_cast<unsigned int>(maps.numMaps), maps.attrTypeRef.size(),
                           maps.attrMap.size(), n);
    for (std::size_t i = 0; i < n; ++i)
    {
        const attrmaps::AttributeTypeRef& type = maps.attrTypeRef[i];
        const std::vector<attrmaps::AttrValues4OneFeature>* pEntries = maps.attrMap[i].values4OneFeature();
        if (pEntries == nullptr)
            continue;
        if (type.numAttrCodes == 0 || type.attributeTypeCodes.empty())
        {
            LOG4CPLUS_WARN_FMT(Logger(), "routing tile %d: attribute map %zu names no attribute type code; skipped",
                               GetKey(), i);
            continue;
        }
        const unsigned short code = static_cast<unsigned short>(type.attributeTypeCodes.front());
        if (!wanted(code))
            continue;
        const std::size_t entries = Bounded(maps.attrMap[i].numEntries, pEntries->size());
        if (entries != maps.attrMap[i].numEntries)
            LOG4CPLUS_WARN_FMT(Logger(), "routing tile %d: attribute map %zu gives %u entries but holds %zu; %zu read",
                               GetKey(), i, static_cast<unsigned int>(maps.attrMap[i].numEntries), pEntries->size(),
                               entries);
        std::size_t mismatched = 0;
        for (std::size_t j = 0; j < entries; ++j)
        {
            const attrmaps::AttrValues4OneFeature& entry = (*pEntries)[j];
            unsigned short usLinkId = NO_ID;
            unsigned short usIntersection = NO_ID;
            if (type.referenceType == attrmaps::ReferenceType::ROUTING_SIMPLE_INTERSECTION)
            {
                const std::uint16_t* pIntersection = entry.feature.intersectionRef();
                if (pIntersection == nullptr)
                {
                    ++mismatched;
                    continue;
                }
                usIntersection = *pIntersection;
            }
            else if (type.referenceType == attrmaps::ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS)
            {
                const std::uint16_t* pLinkId = entry.feature.linkId();
                if (pLinkId == nullptr)
                {
                    ++mismatched;
                    continue;
                }
                usLinkId = *pLinkId;
            }
            f(code, usLinkId, usIntersection, entry);
        }
        if (mismatched > 0)
            LOG4CPLUS_WARN_FMT(Logger(), "routing tile %d: %zu entries of attribute map %zu (code %u) name a feature "
                                         "of another kind than the map's reference type %u; skipped",
                               GetKey(), mismatched, i, static_cast<unsigned int>(code),
                               static_cast<unsigned int>(type.referenceType));
    }
}

std::vector<DownLink> NDSRoutingTile::IntermediateDownLinksOf(const attrdefs::RouteIntermediateDownLinkElement& element,
                                                              std::size_t& skipped) const
{
    std::vector<DownLink> links;
    const std::size_t n = Bounded(element.numRefs, element.toLink.size());
    for (std::size_t k = 0; k < n; ++k)
    {
        const nds::common::ExternalLinkReference& to = element.toLink[k];
        int iTile = 0;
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

void NDSRoutingTile::MergeIntermediateDownLinks(unsigned short usLinkId, const std::vector<DownLink>& vecLinks)
{
    NDSDownLinkRef* pRef = m_stDownLinks.Find(LinkKey(GetKey(), usLinkId));
    if (pRef == nullptr)
        return;
    std::vector<DownLink>& list = pRef->GetDownLinks();
    // Between the first and the second of two down links, between the third
    // and the fourth of four; lists of other lengths stay as they are.
    if (list.size() == 2)
        list.insert(list.begin() + 1, vecLinks.begin(), vecLinks.end());
    else if (list.size() == 4)
        list.insert(list.begin() + 3, vecLinks.begin(), vecLinks.end());
}

int NDSRoutingTile::ParseRuleTurnAttrs()
{
    if (!m_pRawTile || !m_pRawTile->attributeMaps)
        return -1;
    MapFaults faults;
    const auto read = [this, &faults](unsigned short code, unsigned short usLinkId, unsigned short usIntersection,
                                      const attrmaps::AttrValues4OneFeature& entry) {
        const std::vector<AttributeValue>& values = entry.attrValList.values;
        if (code == CODE_INTERMEDIATE_DOWNLINKS)
        {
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

        RULESimple simple;
        RULEComplex complex;
        const bool bSimple = code == CODE_TRANSITION_MASK_2_4 || code == CODE_TRANSITION_MASK_5 ||
                             code == CODE_TRANSITION_MASK_6_8;
        if (bSimple)
        {
            if (!ReadTransitionMask(code, values, simple.m_ullMask))
            {
                ++faults.ruleValues;
                return;
            }
        }
        else if (code == CODE_CONTINUED_TURN_RESTRICTION || code == CODE_BACKWARDS_CONTINUED_TURN_RESTRICTION)
        {
            const attrdefs::ContinuedTurnRestriction* pRestriction =
                code == CODE_CONTINUED_TURN_RESTRICTION
                    ? SlotAs(values, SLOT_RULE, &AttributeValue::continuedTurnRestriction)
                    : SlotAs(values, SLOT_RULE, &AttributeValue::backwardsContinuedTurnRestriction);
            if (pRestriction == nullptr)
            {
                ++faults.ruleValues;
                return;
            }
            const std::size_t n = Bounded(pRestriction->numOfLinks, pRestriction->baseRouteLinkReference.size());
            for (std::size_t k = 0; k < n; ++k)
            {
                const nds::common::LinkReferenceChoice& choice = pRestriction->baseRouteLinkReference[k];
                RULEComplexToLinks to;
                to.m_ucPositiveDirection = choice.positiveLinkDirection() ? 1 : 0;
                if (!choice.isExternalLinkReference())
                {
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
                        ++faults.toLinks;
                        return;
                    }
                    to.m_usLinkId = external.tileExternalLinkReference.linkId;
                }
                complex.m_vecToLinks.push_back(to);
            }
        }
        else
        {
            return;
        }

        RULETerms terms;
        if (FillTerms(values, terms) > 0)
            ++faults.terms;
        const RuleTurnAttrKey key(GetKey(), usLinkId, usIntersection);
        NDSRuleTurnAttr* pRecord = m_stRules.Find(key);
        if (pRecord == nullptr)
        {
            pRecord = m_stRules.Insert(key, std::make_unique<NDSRuleTurnAttr>(key));
        }
        if (bSimple)
        {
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
    ForEachOneFeatureEntry(IsReadByRulePass, read);
    if (faults.ruleValues > 0)
        LOG4CPLUS_WARN_FMT(Logger(),
                           "routing tile %d: %zu rule entries hold no rule value of their code's kind; skipped",
                           GetKey(), faults.ruleValues);
    if (faults.terms > 0)
        LOG4CPLUS_WARN_FMT(Logger(),
                           "routing tile %d: %zu rules lack condition values or hold values of another kind at "
                           "their slots; those conditions are left zero",
                           GetKey(), faults.terms);
    if (faults.toLinks > 0)
        LOG4CPLUS_WARN_FMT(Logger(),
                           "routing tile %d: %zu continued turn restrictions name a link of an external tile index "
                           "outside the external tile-id list; skipped",
                           GetKey(), faults.toLinks);
    if (faults.downValues > 0)
        LOG4CPLUS_WARN_FMT(Logger(), "routing tile %d: %zu intermediate down-link entries hold no down-link value; "
                                     "skipped",
                           GetKey(), faults.downValues);
    if (faults.downLinks > 0)
        LOG4CPLUS_WARN_FMT(Logger(),
                           "routing tile %d: %zu intermediate down links name an external tile index outside the "
                           "external tile-id list; skipped",
                           GetKey(), faults.downLinks);
    return 0;
}

int NDSRoutingTile::ParseIntermediateDownLinkAttrs()
{
    if (!m_pRawTile || !m_pRawTile->attributeMaps)
        return -1;
    MapFaults faults;
    const auto read = [this, &faults](unsigned short /*code*/, unsigned short usLinkId,
                                      unsigned short /*intersection*/, const attrmaps::AttrValues4OneFeature& entry) {
        if (usLinkId == NO_ID)
            return;
        const attrdefs::RouteIntermediateDownLinkElement* pElement =
            SlotAs(entry.attrValList.values, SLOT_RULE, &AttributeValue::intermediateDownLinks);
        if (pElement == nullptr)
        {
            ++faults.downValues;
            return;
        }
        const LinkKey key(GetKey(), usLinkId);
        NDSAttrIntermediateDownLink* pRecord = m_stIntermediateDownLinks.Find(key);
        if (pRecord == nullptr)
        {
            pRecord = m_stIntermediateDownLinks.Insert(key, std::make_unique<NDSAttrIntermediateDownLink>(key));
        }
        for (const DownLink& link : IntermediateDownLinksOf(*pElement, faults.downLinks))
            pRecord->AddIntermediateDownLink(
                IntermediateDownLink(link.m_iTileId, link.m_usLinkId, link.m_ucPositiveDirection));
    };
    ForEachOneFeatureEntry(IsIntermediateDownLinks, read);
    if (faults.downValues > 0 || faults.downLinks > 0)
        LOG4CPLUS_WARN_FMT(Logger(),
                           "routing tile %d: %zu intermediate down-link entries without a down-link value and %zu "
                           "down links outside the external tile-id list skipped",
                           GetKey(), faults.downValues, faults.downLinks);
    return 0;
}
