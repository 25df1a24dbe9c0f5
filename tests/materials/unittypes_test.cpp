/*
 * Pins the unit type numbers given for unit letters, panel accessory letters and numeric codes,
 * each through a table of pairs.
 */
#include <gtest/gtest.h>

#include "materials/unittypes.h"

TEST(MaterialUnitTypes, LettersAndCodes)
{
    const std::pair<char, int> letters[] = {{'P', 11}, {'Q', 14}, {'S', 13}, {'L', 12}, {'B', 12}, {'I', 12}};
    for (const auto& [letter, type] : letters)
        EXPECT_EQ(unit_type_of_letter(letter), type) << letter;
    const std::pair<char, int> accessories[] = {{'I', 11}, {'P', 11}, {'T', 11}, {'Q', 14},
                                                {'S', 13}, {'L', 12}, {'B', 12}};
    for (const auto& [letter, type] : accessories)
        EXPECT_EQ(unit_type_of_panel_accessory(letter), type) << letter;
    const std::pair<int, int> codes[] = {{0, 11}, {1, 12}, {2, 13}, {3, 14}, {4, 11}, {7, 11}, {-1, 11}};
    for (const auto& [code, type] : codes)
        EXPECT_EQ(unit_type_of_code(code), type) << code;
}
