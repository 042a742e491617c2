#!/usr/bin/env python3
"""Reads a WACZ file with Python's own ZIP, gzip and hash code (nothing of the
program's) and prints what it holds as JSON: its entries, every WARC record
with its digests checked, where each index line lands, the pages and whether
the package's hashes match. A test asserts on what it prints."""
import hashlib
import json
import sys
import zipfile
import zlib


def members(data):
    """Each gzip member of a file, with its offset and length."""
    offset = 0
    while offset < len(data):
        inflater = zlib.decompressobj(31)
        plain = inflater.decompress(data[offset:])
        used = len(data) - offset - len(inflater.unused_data)
        yield offset, used, plain
        offset += used


def sha256(data):
    return "sha256:" + hashlib.sha256(data).hexdigest()


def record_of(plain):
    head, _, rest = plain.partition(b"\r\n\r\n")
    lines = head.decode("utf-8").split("\r\n")
    fields = {}
    for line in lines[1:]:
        name, _, value = line.partition(":")
        fields[name.strip().lower()] = value.strip()
    length = int(fields["content-length"])
    block = rest[:length]
    record = {
        "version": lines[0],
        "type": fields.get("warc-type"),
        "uri": fields.get("warc-target-uri"),
        "id": fields.get("warc-record-id"),
        "concurrent": fields.get("warc-concurrent-to"),
        "truncated": fields.get("warc-truncated", ""),
        "content_type": fields.get("content-type"),
        "block_ok": fields.get("warc-block-digest") == sha256(block),
        "ends_right": rest[length:] == b"\r\n\r\n",
    }
    payload = block
    if record["type"] in ("response", "request"):
        http_head, _, payload = block.partition(b"\r\n\r\n")
        head_lines = http_head.decode("latin-1").split("\r\n")
        record["first_line"] = head_lines[0]
        headers = {}
        for line in head_lines[1:]:
            name, _, value = line.partition(":")
            headers.setdefault(name.strip().lower(), []).append(value.strip())
        record["headers"] = headers
        if record["type"] == "response":
            record["status"] = int(head_lines[0].split(" ")[1])
            record["length_matches"] = headers.get("content-length") == [str(len(payload))]
    if "warc-payload-digest" in fields:
        record["payload_ok"] = fields["warc-payload-digest"] == sha256(payload)
    record["payload_sha256"] = hashlib.sha256(payload).hexdigest()
    record["payload_length"] = len(payload)
    return record


def main(path):
    out = {"entries": {}, "records": [], "index": [], "pages": []}
    with zipfile.ZipFile(path) as wacz:
        out["zip_ok"] = wacz.testzip() is None
        for info in wacz.infolist():
            out["entries"][info.filename] = {"stored": info.compress_type == zipfile.ZIP_STORED,
                                             "size": info.file_size}
        files = {name: wacz.read(name) for name in wacz.namelist()}
    by_offset = {}
    for name, data in files.items():
        if not name.startswith("archive/"):
            continue
        for offset, length, plain in members(data):
            record = record_of(plain)
            record["file"] = name[len("archive/"):]
            record["offset"] = offset
            record["length"] = length
            out["records"].append(record)
            by_offset[(record["file"], offset, length)] = record
    index = files.get("indexes/index.cdxj", b"").decode("utf-8").splitlines()
    out["index_sorted"] = [line.encode() for line in index] == sorted(line.encode() for line in index)
    for line in index:
        key, timestamp, fields = line.split(" ", 2)
        fields = json.loads(fields)
        target = by_offset.get((fields["filename"], int(fields["offset"]), int(fields["length"])))
        out["index"].append({
            "key": key,
            "timestamp": timestamp,
            "url": fields["url"],
            "status": fields.get("status"),
            "lands": target is not None and target["uri"] == fields["url"],
            "digest_matches": target is not None and fields.get("digest") == "sha256:" + target["payload_sha256"],
        })
    pages = files.get("pages/pages.jsonl", b"").decode("utf-8").splitlines()
    out["pages_header"] = json.loads(pages[0]) if pages else None
    out["pages"] = [json.loads(line) for line in pages[1:]]
    package = json.loads(files["datapackage.json"])
    out["wacz_version"] = package.get("wacz_version")
    out["package_ok"] = all(
        resource["hash"] == sha256(files.get(resource["path"], b"")) and
        resource["bytes"] == len(files.get(resource["path"], b""))
        for resource in package["resources"]) and \
        sorted(r["path"] for r in package["resources"]) == sorted(
            n for n in files if n not in ("datapackage.json", "datapackage-digest.json"))
    digest = json.loads(files["datapackage-digest.json"])
    out["package_digest_ok"] = digest["path"] == "datapackage.json" and \
        digest["hash"] == sha256(files["datapackage.json"])
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main(sys.argv[1])
