#!/usr/bin/env python3
"""Reads a message page as a browser would and prints, in page order, the
title, the heading, each rule and the text of each paragraph."""

import sys
from html.parser import HTMLParser


class MessagePage(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.open = None
        self.texts = {}
        self.order = []

    def handle_starttag(self, tag, attrs):
        if tag in ("title", "h2", "p"):
            self.open = tag
            self.texts[tag] = ""
        elif tag == "hr":
            self.order.append("rule")

    def handle_endtag(self, tag):
        if tag == self.open:
            name = {"title": "title", "h2": "heading", "p": "text"}[tag]
            self.order.append(f"{name}: {self.texts[tag]}")
            self.open = None

    def handle_data(self, data):
        if self.open:
            self.texts[self.open] += data


parser = MessagePage()
with open(sys.argv[1], encoding="latin-1") as page:
    parser.feed(page.read())
print("\n".join(parser.order))
