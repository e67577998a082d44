#!/usr/bin/env python3
"""Writes a random square soup as run-length text: side, percent alive, seed."""
import random, sys
side=int(sys.argv[1]); pct=float(sys.argv[2]); seed=int(sys.argv[3])
r=random.Random(seed)
rows=[]
for y in range(side):
    row=''.join('o' if r.random()*100<pct else 'b' for x in range(side))
    rows.append(row)
out=[f"x = {side}, y = {side}, rule = B3/S23"]
body=[]
for row in rows:
    s=row.rstrip('b'); i=0; t=''
    while i<len(s):
        j=i
        while j<len(s) and s[j]==s[i]: j+=1
        n=j-i; t+=(str(n) if n>1 else '')+s[i]; i=j
    body.append(t)
text='$'.join(body)+'!'
for i in range(0,len(text),70): out.append(text[i:i+70])
print('\n'.join(out))
