#!/usr/bin/env bash
# Unpacks the compiled help file with chmlib's own tools and checks what a help viewer relies on.
# Usage: help_file_test.sh VELMOR_CHM CONTENT_DIR
set -euo pipefail
chm=$1
content=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

[ -f "$chm" ] || fail "no help file at $chm"
extract_chmLib "$chm" "$work/out" >"$work/extract.log" || fail "extract_chmLib could not unpack $chm"
python3 - "$work/out" "$content" <<'PY'
import html.parser, os, re, struct, sys

out, content = sys.argv[1], sys.argv[2]
failures = []
def fail(text): failures.append(text)

def read(name):
    with open(os.path.join(out, name), 'rb') as f:
        return f.read()

# The numbers the program uses: topics go through the context map, pop-ups through cshelp.txt.
defines = {}
for line in open(os.path.join(content, 'help_contexts.h'), encoding='utf-8'):
    m = re.match(r'#define\s+(IDH_\w+)\s+(\d+)\s*$', line)
    if m:
        defines[m.group(1)] = int(m.group(2))
topics = {n: v for n, v in defines.items() if not n.startswith('IDH_POPUP_')}
popups = {n: v for n, v in defines.items() if n.startswith('IDH_POPUP_')}
if not topics or not popups:
    fail('help_contexts.h names no topics or no pop-ups')
if len(set(defines.values())) != len(defines):
    fail('help_contexts.h gives one number to two names')

# The project's aliases: which page each topic name opens.
project = open(os.path.join(content, 'velmor.hhp'), encoding='utf-8').read()
alias = dict(re.findall(r'^(IDH_\w+)=(\S+)\s*$', project, re.M))

# /#SYSTEM: records {u16 code, u16 length, data}; 2 the default topic, 3 the title, 4 the language.
system = read('#SYSTEM')
records = {}
at = 4
while at + 4 <= len(system):
    code, length = struct.unpack_from('<HH', system, at)
    records.setdefault(code, system[at + 4:at + 4 + length])
    at += 4 + length
def text(code):
    return records.get(code, b'').split(b'\0')[0].decode('utf-8', 'replace')
if text(2) != 'index.html':
    fail('default topic is %r, not index.html' % text(2))
if text(3) != 'ミルトナ ヘルプ':
    fail('title is %r' % text(3))
if records.get(4, b'\0\0')[:2] != b'\x11\x04':
    fail('language is not Japanese (0x0411)')
if not os.path.isfile(os.path.join(out, text(2))):
    fail('the default topic %s is not in the file' % text(2))

# /#IVB: u32 length, then {u32 context number, u32 offset into /#STRINGS}: the topic's path, stored as
# the compiler saw it (an absolute path): its tail names the page.
ivb = read('#IVB')
strings = read('#STRINGS')
(length,) = struct.unpack_from('<I', ivb, 0)
mapped = {}
for at in range(4, min(4 + length, len(ivb)) - 7, 8):
    number, offset = struct.unpack_from('<II', ivb, at)
    mapped[number] = os.path.basename(strings[offset:].split(b'\0')[0].decode('utf-8', 'replace'))
for name, number in topics.items():
    if number not in mapped:
        fail('context map lacks %s (%d)' % (name, number))
    elif mapped[number] != alias.get(name):
        fail('%s (%d) opens %s, not %s' % (name, number, mapped[number], alias.get(name)))
    elif not os.path.isfile(os.path.join(out, mapped[number])):
        fail('%s (%d) opens %s, which is not in the file' % (name, number, mapped[number]))
for name, number in popups.items():
    # Found there, HELP_CONTEXTPOPUP would open a page instead of showing the pop-up text.
    if number in mapped:
        fail('pop-up %s (%d) is in the context map' % (name, number))

# cshelp.txt: ".topic NUMBER" then the text, for every pop-up.
try:
    cshelp = read('cshelp.txt').decode('utf-8')
except (FileNotFoundError, UnicodeDecodeError) as e:
    fail('cshelp.txt: %s' % e)
    cshelp = ''
texts = {}
for block in re.split(r'^\.topic\s+', cshelp, flags=re.M)[1:]:
    head, _, body = block.partition('\n')
    texts[int(head.split()[0])] = body.strip()
for name, number in popups.items():
    if not texts.get(number):
        fail('cshelp.txt has no text for %s (%d)' % (name, number))

class Links(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.links, self.anchors, self.locals, self.charset = [], set(), [], None
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == 'a' and a.get('href'): self.links.append(a['href'])
        if tag in ('img', 'link') and (a.get('src') or a.get('href')): self.links.append(a.get('src') or a['href'])
        if a.get('name') and tag == 'a': self.anchors.add(a['name'])
        if a.get('id'): self.anchors.add(a['id'])
        if tag == 'meta' and (a.get('charset', '').lower() == 'utf-8'): self.charset = 'utf-8'
        if tag == 'param' and (a.get('name') or '').lower() == 'local': self.locals.append(a.get('value', ''))

def parse(name):
    parser = Links()
    try:
        parser.feed(read(name).decode('utf-8'))
    except UnicodeDecodeError as e:
        fail('%s is not valid UTF-8: %s' % (name, e))
    return parser

# The contents and the index: every entry opens a page of the file.
for sitemap in ('velmor.hhc', 'velmor.hhk'):
    entries = parse(sitemap).locals
    if not entries:
        fail('%s lists nothing' % sitemap)
    for local in entries:
        if not os.path.isfile(os.path.join(out, local.split('#')[0])):
            fail('%s lists %s, which is not in the file' % (sitemap, local))

# Every page: UTF-8 and says so; each local link and image resolves to a file (and anchor) inside.
pages = sorted(n for n in os.listdir(out) if n.endswith('.html'))
parsed = {n: parse(n) for n in pages}
for name, page in parsed.items():
    if page.charset != 'utf-8':
        fail('%s does not declare <meta charset="utf-8">' % name)
    for link in page.links:
        if re.match(r'^[a-z]+:', link):
            fail('%s links outside the file: %s' % (name, link))
            continue
        target, _, anchor = link.partition('#')
        target = target or name
        if not os.path.isfile(os.path.join(out, target)):
            fail('%s links to %s, which is not in the file' % (name, target))
        elif anchor and target.endswith('.html') and anchor not in parsed[target].anchors:
            fail('%s links to %s#%s, an anchor that is not there' % (name, target, anchor))
# Every page is reachable from the contents.
listed = {l.split('#')[0] for l in parse('velmor.hhc').locals}
for name in pages:
    if name not in listed:
        fail('%s is not in the contents' % name)

for f in failures:
    print('FAIL: ' + f, file=sys.stderr)
if failures:
    sys.exit(1)
print('help file: %d pages, %d topics mapped, %d pop-up texts' % (len(pages), len(topics), len(popups)))
PY
