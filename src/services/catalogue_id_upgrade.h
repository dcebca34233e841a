#pragma once

namespace sqlite {
class Database;
}

// Files written before series and episodes had qualified ids (catalogue_ids.h) hold them under
// the panel's bare numbers. Renames those rows, and the history and favourites rows that point
// to them, in one transaction; runs once per file (a settings key records it). Database thread.
void qualifyXtreamSeriesIds(sqlite::Database &db);
