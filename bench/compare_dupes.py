#!/usr/bin/env python3
"""Compares the duplicate groups of linktrawl (pairs: file TAB duplicate) with
those of jdupes and fdupes (groups separated by blank lines)."""
import sys


def groups_from_pairs(path):
    parent = {}

    def find(x):
        parent.setdefault(x, x)
        while parent[x] != x:
            parent[x] = parent[parent[x]]
            x = parent[x]
        return x

    with open(path, encoding="utf-8", errors="surrogateescape") as f:
        for line in f:
            a, _, b = line.rstrip("\n").partition("\t")
            if a and b:
                parent[find(a)] = find(b)
    out = {}
    for x in list(parent):
        out.setdefault(find(x), set()).add(x)
    return {frozenset(g) for g in out.values() if len(g) > 1}


def groups_from_blocks(path):
    groups, current = set(), set()
    with open(path, encoding="utf-8", errors="surrogateescape") as f:
        for line in f:
            line = line.rstrip("\n")
            if line:
                current.add(line)
            elif current:
                groups.add(frozenset(current))
                current = set()
    if current:
        groups.add(frozenset(current))
    return groups


ours = groups_from_pairs(sys.argv[1])
words = []
for name, path in (("jdupes", sys.argv[2]), ("fdupes", sys.argv[3])):
    theirs = groups_from_blocks(path)
    verdict = "same groups" if theirs == ours else "DIFFERENT groups (%d vs %d)" % (len(ours), len(theirs))
    words.append("%s: %s" % (name, verdict))
print("%d groups, %s" % (len(ours), ", ".join(words)))
