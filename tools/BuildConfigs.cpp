// Turns the game's table rows, written as protobuf text, into the table files the client reads:
//   quor_config_build <folder of <Table>.txtpb> <output folder for <Table>.bin>
// Every table of the program must have its text file; any parse error stops the build.
#include "config/ConfigTableList.h"

#include <google/protobuf/io/tokenizer.h>
#include <google/protobuf/text_format.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

// Handed to the text parser by pointer in Build, which calls back once per problem. It keeps the
// file name because the parser knows positions but not which file they came from.
class ErrorPrinter : public google::protobuf::io::ErrorCollector {
public:
    explicit ErrorPrinter(std::string file) : file_(std::move(file)) {}
    void AddError(int line, int column, const std::string& message) override {
        std::cerr << file_ << ":" << line + 1 << ":" << column + 1 << ": error: " << message << "\n";
    }
    void AddWarning(int line, int column, const std::string& message) override {
        std::cerr << file_ << ":" << line + 1 << ":" << column + 1 << ": warning: " << message << "\n";
    }

private:
    std::string file_;
};

// Takes one table from text to binary: read, parse into the typed message, serialize, write. Each
// failure prints its reason and returns false, so the caller needs no message of its own.
bool Build(google::protobuf::Message& table, const std::string& name, const std::filesystem::path& in,
           const std::filesystem::path& out) {
    const auto source = in / (name + ".txtpb");
    std::ifstream file(source, std::ios::binary);
    if (!file) {
        std::cerr << source.string() << ": error: missing table source\n";
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    ErrorPrinter errors(source.string());
    google::protobuf::TextFormat::Parser parser;
    parser.RecordErrorsTo(&errors);
    // Silent here because the parser has already reported through errors.
    if (!parser.ParseFromString(text.str(), &table)) return false;
    std::string bytes;
    if (!table.SerializeToString(&bytes)) {
        std::cerr << source.string() << ": error: cannot encode\n";
        return false;
    }
    const auto target = out / (name + ".bin");
    std::ofstream result(target, std::ios::binary | std::ios::trunc);
    result.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // An output folder that main could not create shows up here, since the stream then fails to
    // open.
    if (!result) {
        std::cerr << target.string() << ": error: cannot write\n";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: quor_config_build <content/tables> <output Configs folder>\n";
        return 2;
    }
    const std::filesystem::path in = argv[1];
    const std::filesystem::path out = argv[2];
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    bool ok = true;
// Build stands before "&& ok" so that it still runs after an earlier table has failed. One run
// therefore reports the problems of each table, while ok stays false once it has become false.
#define QUOR_BUILD_TABLE(Table)                   \
    {                                             \
        Config::Table table;                      \
        ok = Build(table, #Table, in, out) && ok; \
    }
    QUOR_CONFIG_TABLES(QUOR_BUILD_TABLE)
#undef QUOR_BUILD_TABLE
    return ok ? 0 : 1;
}
