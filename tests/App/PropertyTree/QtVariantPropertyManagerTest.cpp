// The property manager: the five kinds, their value texts with the
// "decimals" attribute, conversions that fail, sub-property lists and the
// ownership of what it makes.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "App/PropertyTree/QtVariantPropertyManager.h"

namespace {

// One row of the table below: a kind, a value to set, an optional number of decimals and the text
// expected from valueText().
struct ValueTextCase
{
    const char* szWhat;
    int iType;
    QVariant value;
    QVariant decimals;  // invalid: not set
    const char* szText;
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// the struct. Without it a failed case would be printed as raw bytes.
void PrintTo(const ValueTextCase& c, std::ostream* pOut)
{
    *pOut << c.szWhat;
}

class ValueTextTest : public ::testing::TestWithParam<ValueTextCase>
{
};

TEST_P(ValueTextTest, ShowsTheValueOfItsKind)
{
    const ValueTextCase& c = GetParam();
    QtVariantPropertyManager manager;
    QtVariantProperty* pProperty = manager.addProperty(c.iType, QStringLiteral("Row"));
    ASSERT_NE(pProperty, nullptr);
    // The value goes in before the attribute, so a case with decimals also checks that the text is
    // made anew from the stored value. For a group the value 5 is ignored and the text stays
    // empty.
    pProperty->setValue(c.value);
    // An invalid QVariant means that the attribute is left alone, which is how the 3.456 case sees
    // the default of two decimals.
    if (c.decimals.isValid())
        pProperty->setAttribute(QStringLiteral("decimals"), c.decimals);
    EXPECT_EQ(pProperty->valueText().toStdString(), c.szText);
    EXPECT_EQ(pProperty->propertyName().toStdString(), "Row");
}

// Doubles are rounded or padded to the decimals: 271.26 with 1 gives 271.3, 116.4 with 7 gives
// 116.4000000, and 2.4 with 0 loses its point. A request for 40 is cut to 13. The cases are named
// by index because a GoogleTest name may hold only letters, digits and underscores, while the
// descriptions contain spaces and commas.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ValueTextTest,
    ::testing::Values(ValueTextCase{"text", QVariant::String, QStringLiteral("1-2-3"), QVariant(), "1-2-3"},
                      ValueTextCase{"text from a number", QVariant::String, 12, QVariant(), "12"},
                      ValueTextCase{"negative integer", QVariant::Int, -254, QVariant(), "-254"},
                      ValueTextCase{"true", QVariant::Bool, true, QVariant(), "True"},
                      ValueTextCase{"false", QVariant::Bool, false, QVariant(), "False"},
                      ValueTextCase{"double, two decimals unless set", QVariant::Double, 3.456, QVariant(), "3.46"},
                      ValueTextCase{"one decimal", QVariant::Double, 271.26, 1, "271.3"},
                      ValueTextCase{"seven decimals", QVariant::Double, 116.4, 7, "116.4000000"},
                      ValueTextCase{"no decimals", QVariant::Double, 2.4, 0, "2"},
                      ValueTextCase{"decimals bounded to 13", QVariant::Double, 0.5, 40, "0.5000000000000"},
                      ValueTextCase{"no digit grouping", QVariant::Double, 1234567.0, 1, "1234567.0"},
                      ValueTextCase{"group has no value", QtVariantPropertyManager::groupTypeId(), 5, QVariant(), ""}),
    [](const ::testing::TestParamInfo<ValueTextCase>& info) { return "Case" + std::to_string(info.index); });

TEST(QtVariantPropertyManagerTest, RefusesKindsItDoesNotMakeAndValuesThatDoNotConvert)
{
    QtVariantPropertyManager manager;
    // A kind outside the five gives null, and nothing is registered in the manager. A caller with
    // a variable type has to check the result.
    EXPECT_EQ(manager.addProperty(QVariant::Color, QStringLiteral("Colour")), nullptr);
    EXPECT_NE(QtVariantPropertyManager::groupTypeId(), static_cast<int>(QVariant::String));
    EXPECT_TRUE(manager.properties().isEmpty());

    QtVariantProperty* pInt = manager.addProperty(QVariant::Int, QStringLiteral("Max Speed"));
    // This change is made before the spy exists, so it is not among the counted ones.
    pInt->setValue(254);
    QSignalSpy changes(&manager, &QtVariantPropertyManager::propertyChanged);
    // The text does not convert to an integer, so the call leaves the old 254 in place and does
    // not announce a change.
    pInt->setValue(QStringLiteral("fast"));
    EXPECT_EQ(pInt->value().toInt(), 254);
    pInt->setAttribute(QStringLiteral("decimals"), 3);  // not an attribute of an integer
    EXPECT_FALSE(pInt->attributeValue(QStringLiteral("decimals")).isValid());
    EXPECT_EQ(changes.count(), 0);
    // A value that converts fires once. This shows that the count of 0 above came from the
    // refusals and not from a spy that hears nothing.
    pInt->setValue(12);
    EXPECT_EQ(changes.count(), 1);

    QtVariantProperty* pGroup = manager.addProperty(QtVariantPropertyManager::groupTypeId(), QStringLiteral("ADAS"));
    EXPECT_FALSE(pGroup->hasValue());
    EXPECT_TRUE(pInt->hasValue());
    // The lookup gives back the same object for a property of this manager. Another manager
    // answers null for it, so the call also tells who owns a property.
    EXPECT_EQ(manager.variantProperty(pGroup), pGroup);
    QtVariantPropertyManager other;
    EXPECT_EQ(other.variantProperty(pGroup), nullptr);
}

TEST(QtVariantPropertyManagerTest, SubPropertiesKeepTheirOrderAndRefuseCycles)
{
    // The five properties have one owner, and the groups merely refer to them. The test therefore
    // looks at the lists and at manager.properties() separately.
    QtVariantPropertyManager manager;
    QtProperty* pGroup = manager.addProperty(QtVariantPropertyManager::groupTypeId(), QStringLiteral("Lane 1"));
    QtProperty* pSub = manager.addProperty(QtVariantPropertyManager::groupTypeId(), QStringLiteral("B1"));
    QtProperty* pA = manager.addProperty(QVariant::String, QStringLiteral("A"));
    QtProperty* pB = manager.addProperty(QVariant::String, QStringLiteral("B"));
    QtProperty* pC = manager.addProperty(QVariant::String, QStringLiteral("C"));
    pGroup->addSubProperty(pA);
    pGroup->addSubProperty(pC);
    // Inserting after pA turns A, C into A, B, C. Adding pA again afterwards does not move it to
    // the end.
    pGroup->insertSubProperty(pB, pA);
    pGroup->addSubProperty(pA);        // already there
    pGroup->addSubProperty(nullptr);
    pGroup->addSubProperty(pGroup);    // itself
    pGroup->addSubProperty(pSub);
    // pSub is already below pGroup, so accepting this would close a ring, and any walk down the
    // tree would not end.
    pSub->addSubProperty(pGroup);      // its own ancestor
    EXPECT_EQ(pGroup->subProperties(), (QList<QtProperty*>{pA, pB, pC, pSub}));
    EXPECT_TRUE(pSub->subProperties().isEmpty());

    pGroup->removeSubProperty(pB);
    EXPECT_EQ(pGroup->subProperties(), (QList<QtProperty*>{pA, pC, pSub}));
    EXPECT_TRUE(manager.properties().contains(pB));  // taken out, not deleted

    delete pC;  // leaves every list it was in
    EXPECT_EQ(pGroup->subProperties(), (QList<QtProperty*>{pA, pSub}));
    // Five were made and pC was deleted. pB is still counted although no group lists it any more.
    EXPECT_EQ(manager.properties().size(), 4);
    // The manager deletes what it owns whether or not it is in a group, so all the pointers above
    // are dangling after this.
    manager.clear();
    EXPECT_TRUE(manager.properties().isEmpty());
}

}  // namespace
