#pragma once
// The candidate table and the prediction table: one fixed-width line per
// record, sorted by right end (descending), then left end (ascending).

#include <cstdint>
#include <string>
#include <vector>

#include "annotation/gene_record.h"
#include "input/failure.h"
#include "input/fasta_reader.h"

namespace velmora {

// Table order: right end descending, then left end ascending.
bool precedesInTable(const GeneRecord& a, const GeneRecord& b);

// Sorts records into table order in place (stable: records equal in both keys
// keep their order).
void sortForTable(std::vector<GeneRecord>& records);

// One table line of a record in the file frame, line feed included: written
// at out, returning its end, or appended. Room for tableLineCapacity +
// maxFieldRoom characters at out: the writers may store past the end.
char* writeTableLine(char* out, const GeneRecord& record);
void appendTableLine(std::string& out, const GeneRecord& record);

// The whole table as text: the records sorted as above, and for a genome of
// several records grouped by record in FASTA order, each group under ">id"
// (empty genomeRecords: one record). threads: workers formatting the rows (0:
// every core); the text does not depend on it.
std::string formatTisTable(std::vector<GeneRecord>& records, const std::vector<FastaRecord>& genomeRecords,
                           std::int32_t threads = 1);
// The same of records held elsewhere (a correction result's), sorting the
// pointers instead of the records.
std::string formatTisTable(std::vector<const GeneRecord*> records, const std::vector<FastaRecord>& genomeRecords,
                           std::int32_t threads = 1);

// The same tables staged into set piece by piece, never held whole; the file
// holds exactly the text formatTisTable gives.
struct OutputSet;
StageResult stageTisTable(OutputSet& set, const std::string& path, std::vector<GeneRecord>& records,
                          const std::vector<FastaRecord>& genomeRecords, std::int32_t threads = 1);
StageResult stageTisTable(OutputSet& set, const std::string& path, std::vector<const GeneRecord*> records,
                          const std::vector<FastaRecord>& genomeRecords, std::int32_t threads = 1);

// Sorts records and writes them to path; fails when the file cannot be written.
StageResult writeTisTable(std::vector<GeneRecord>& records, const std::string& path);

// For a genome of several records: the rows grouped by record in FASTA order,
// each group under a line ">id" and sorted as above. With one record the
// table is exactly that of the overload above.
StageResult writeTisTable(std::vector<GeneRecord>& records, const std::string& path,
                          const std::vector<FastaRecord>& genomeRecords);

// The same table of records held elsewhere (a correction result's), sorting
// the pointers instead of the records.
StageResult writeTisTable(std::vector<const GeneRecord*> records, const std::string& path,
                          const std::vector<FastaRecord>& genomeRecords);

}  // namespace velmora
