#pragma once

#include <QString>

#include "claim/Claim.h"

// What the learning dialog and the month's table ask before a choice that reaches further than
// the line it is made on. Each is asked in one box whose default is "いいえ".

// Before 学習不要 for an item that a disease may back: how many patients of the open files lose
// the check of it. `opening` goes first (why the item stands without a disease), or is empty.
QString WideExemptionQuestion(const QString& opening, ItemKind kind, const QString& itemName,
                              int patients);

// Before a link to the uncoded disease (0000999): it backs the item beside every uncoded disease,
// whatever name was written for it.
QString UncodedLinkQuestion(const QString& itemName);
