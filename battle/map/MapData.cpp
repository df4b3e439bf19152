/*
 * Turns the text of a terrain file into a MapData and refuses values the boards could not use.
 * ParseMapData walks the JSON root and hands its keys to a Reader, whose methods return false on
 * the first bad value, so the && chains stop there and the reason stays in the Reader. The result
 * is filled aside and returned only when the whole chain succeeded, so a caller gets a complete
 * map or nothing.
 */
#include "battle/map/MapData.h"

#include <nlohmann/json.hpp>

#include <climits>
#include <cmath>
#include <cstdint>

namespace Quor {

namespace {

using Json = nlohmann::json;

struct Reader {
    std::string error;

    bool Fail(std::string text) {
        // Only the first reason is kept. Returning false lets a check report and fail in one
        // return statement.
        if (error.empty()) error = std::move(text);
        return false;
    }

    bool Int(const Json& obj, const char* key, int& out, bool coordinate) {
        const auto it = obj.find(key);
        if (it == obj.end()) return true;
        if (!it->is_number_integer()) return Fail(std::string("not an integer:") + key);
        // An unsigned value above INT64_MAX is pinned there, so it fails the range check below
        // instead of turning negative in the conversion.
        const std::int64_t v = it->is_number_unsigned()
                                   ? (it->get<std::uint64_t>() > INT64_MAX ? INT64_MAX : it->get<std::int64_t>())
                                   : it->get<std::int64_t>();
        const std::int64_t limit = coordinate ? MaxTerrainCoordinate : INT_MAX;
        // The range is symmetric, so INT_MIN is refused too.
        if (v > limit || v < -limit) return Fail(std::string("out of range:") + key);
        out = static_cast<int>(v);
        return true;
    }

    bool Vector(const Json& v, MVector2& out) {
        if (!v.is_object()) return Fail("point is not an object");
        return Int(v, "x", out.x, true) && Int(v, "y", out.y, true);
    }

    bool Vector(const Json& obj, const char* key, MVector2& out) {
        const auto it = obj.find(key);
        if (it == obj.end()) return true;
        return Vector(*it, out);
    }

    bool Vectors(const Json& obj, const char* key, std::vector<MVector2>& out) {
        const auto it = obj.find(key);
        if (it == obj.end()) return true;
        if (!it->is_array()) return Fail(std::string("not an array:") + key);
        out.reserve(it->size());
        for (const Json& v : *it) {
            MVector2 p;
            if (!Vector(v, p)) return false;
            out.push_back(p);
        }
        return true;
    }

    bool Camp(const Json& obj, const char* key, CampData& out) {
        const auto it = obj.find(key);
        // A missing board is an error, whereas a missing key inside it keeps its default, except
        // that the lane must not end up empty.
        if (it == obj.end()) return Fail(std::string("no board:") + key);
        if (!it->is_object()) return Fail(std::string("not an object:") + key);
        if (!Vectors(*it, "cells", out.cells) || !Vectors(*it, "points", out.points) ||
            !Int(*it, "campAlter", out.campAlter, false) || !Vector(*it, "superPoint", out.superPoint) ||
            !Vector(*it, "centerPoint", out.centerPoint))
            return false;
        if (out.points.empty()) return Fail(std::string("lane has no point:") + key);
        // The lane length as the boards measure it, in 64 bits: it must fit their int distances.
        std::int64_t total = 0;
        for (std::size_t i = 1; i < out.points.size(); ++i) {
            const double dx = static_cast<double>(out.points[i].x) - out.points[i - 1].x;
            const double dy = static_cast<double>(out.points[i].y) - out.points[i - 1].y;
            // Each segment is rounded up and given one more unit: from (0, 0) to (3000, 4000) it
            // counts 5001. Checking after each addition stops the sum long before 64 bits could
            // overflow.
            total += static_cast<std::int64_t>(std::ceil(std::sqrt(dx * dx + dy * dy))) + 1;
            if (total > INT_MAX) return Fail(std::string("lane too long:") + key);
        }
        return true;
    }
};

}  // namespace

std::optional<MapData> ParseMapData(std::string_view json, std::string* error) {
    Reader reader;
    // With exceptions off, malformed text comes back as a discarded value instead of throwing.
    const Json root = Json::parse(json.begin(), json.end(), nullptr, false);
    MapData out;
    bool ok = false;
    if (root.is_discarded()) {
        reader.Fail("not valid JSON");
    } else if (!root.is_object()) {
        reader.Fail("root is not an object");
    } else {
        ok = true;
        const auto name = root.find("mapName");
        if (name != root.end()) {
            if (name->is_string())
                out.mapName = name->get<std::string>();
            else
                ok = reader.Fail("not a string:mapName");
        }
        ok = ok && reader.Int(root, "row", out.row, false) && reader.Int(root, "column", out.column, false) &&
             reader.Vector(root, "mapPos", out.mapPos) && reader.Camp(root, "campA", out.campA) &&
             reader.Camp(root, "campB", out.campB);
    }
    if (!ok) {
        if (error) *error = reader.error;
        return std::nullopt;
    }
    return out;
}

}  // namespace Quor
