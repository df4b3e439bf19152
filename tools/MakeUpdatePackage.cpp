// Builds a resource update for the download server from a folder of changed files laid out like the
// packaged data folder:
//
//   quor_make_update --files DIR --out SERVER_ROOT --app 1.0.0 --res 2 --from 1[,0...] [--store URL]
//
// writes SERVER_ROOT/MaxAppVersion.txt ("{app},{store}"),
// SERVER_ROOT/{app}/MaxResVersion.txt ("0,{res}"), and under SERVER_ROOT/{app}/{res}/ the resource
// list "ResVersion{res}.xml", one download description "update_{from}_{res}.xml" and one package
// "res_{from}_{res}.zip" per older version (every package holds the same files here).
#include "host/Sha256.h"

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Status 2 marks a wrong command line; failures while building return 1.
int Usage() {
    std::cerr << "usage: quor_make_update --files DIR --out SERVER_ROOT --app VERSION --res N --from N[,N...] "
                 "[--store URL]\n";
    return 2;
}

// Creates the parent folders and replaces an existing file. If the file cannot be opened, the
// stream keeps its failed state through the write, so the one test at the end reports that too.
bool WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

// Packs every regular file below `folder` under its path relative to it, with forward slashes, so
// "a/b.txt" keeps that name on any platform. Folders get no entries of their own, and each file is
// read whole into memory before it is compressed.
bool ZipFolder(const fs::path& folder, const fs::path& zipPath) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    // Directory iteration has no fixed order, so the entries need one here.
    std::sort(files.begin(), files.end());  // the same folder gives the same package
    zipFile zip = zipOpen64(zipPath.string().c_str(), APPEND_STATUS_CREATE);
    if (!zip) return false;
    bool ok = true;
    for (const fs::path& file : files) {
        const std::string name = fs::relative(file, folder).generic_string();
        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The zeroed info carries no file time, so touching a file without changing it does not
        // alter the package.
        zip_fileinfo info{};
        // The three calls run in order and stop at the first that fails. The last argument of the
        // opening call asks for the 64-bit format once a file reaches 0xffffffff bytes.
        if (zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION, bytes.size() >= 0xffffffffu) != ZIP_OK ||
            zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())) != ZIP_OK ||
            zipCloseFileInZip(zip) != ZIP_OK) {
            ok = false;
            break;
        }
    }
    // Closing comes first in the expression so that the archive is closed even after a failed
    // entry; `ok` then still makes the result false.
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

}  // namespace

int main(int argc, char** argv) {
    std::string files, out, app, res, from, store;
    // Arguments are read as pairs of key and value. A key given twice keeps its last value.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        // Picks the variable that the value goes into; an unknown key leaves a null pointer and
        // ends in the usage text.
        std::string* slot = key == "--files"   ? &files
                            : key == "--out"   ? &out
                            : key == "--app"   ? &app
                            : key == "--res"   ? &res
                            : key == "--from"  ? &from
                            : key == "--store" ? &store
                                               : nullptr;
        if (!slot) return Usage();
        *slot = argv[i + 1];
    }
    // Only --store may be left out. The check comes before the first write, so a wrong command
    // line leaves the server folder untouched.
    if (files.empty() || out.empty() || app.empty() || res.empty() || from.empty() || !fs::is_directory(files)) {
        return Usage();
    }
    const fs::path versionDir = fs::path(out) / app / res;
    fs::create_directories(versionDir);
    // Without --store the text ends in the comma, as in "1.0.0,".
    if (!WriteText(fs::path(out) / "MaxAppVersion.txt", app + "," + store)) return 1;
    if (!WriteText(fs::path(out) / app / "MaxResVersion.txt", "0," + res)) return 1;

    std::ostringstream list;
    list << "<ResVersion>\n  <AppName>\n";
    // Splits the older versions at the commas. With --from 1,0 and --res 2 the loop makes
    // res_1_2.zip with update_1_2.xml, then res_0_2.zip with update_0_2.xml.
    std::stringstream bases(from);
    for (std::string base; std::getline(bases, base, ',');) {
        const std::string zipName = "res_" + base + "_" + res + ".zip";
        const std::string infoName = "update_" + base + "_" + res + ".xml";
        const fs::path zipPath = versionDir / zipName;
        // A package left by an earlier run is dropped first; it is no error if there is none.
        fs::remove(zipPath);
        if (!ZipFolder(files, zipPath)) {
            std::cerr << "quor_make_update: cannot write " << zipPath << "\n";
            return 1;
        }
        // Hash and size are taken from the closed archive, because closing still writes the zip
        // directory at its end. Taken earlier, they would not match the file that is downloaded.
        const auto sha = Host::Sha256HexOfFile(zipPath.string());
        if (!sha) return 1;
        std::ostringstream info;
        info << "<Update>\n  <mode packetname=\"" << zipName << "\" packetsize=\"" << fs::file_size(zipPath)
             << "\" sha256=\"" << *sha << "\"/>\n</Update>\n";
        if (!WriteText(versionDir / infoName, info.str())) return 1;
        // A version enters the list only once its package and description are written.
        list << "    <Version id=\"" << base << "\" downinfo=\"" << infoName << "\"/>\n";
    }
    list << "  </AppName>\n</ResVersion>\n";
    // The list is written after the loop, when it has its entry for each older version.
    if (!WriteText(versionDir / ("ResVersion" + res + ".xml"), list.str())) return 1;
    std::cout << "update " << app << " res " << res << " written under " << versionDir << "\n";
    return 0;
}
