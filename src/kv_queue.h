// A fixed ring of text lines. The oldest line gives way when it is full.
#pragma once

#define KV_QUEUE_SLOTS 1024
#define KV_QUEUE_LINE 256

class kv_queue
{
  public:
    kv_queue();
    void clear();
    // Adds a line (at most 255 bytes kept), dropping the oldest when full.
    int force_push(const char *line);
    // The n-th newest line (0 = pushed last) into out, at most len bytes
    // with the terminator; "" for a slot that holds none.
    int peek_fifo(char *out, int len, int n) const;
    // The n-th oldest line (0 = the oldest kept).
    int peek_lifo(char *out, int len, int n) const;

  private:
    char slots[KV_QUEUE_SLOTS][KV_QUEUE_LINE];
    int count; // lines held
    int head;  // slot the next line goes into
    int tail;  // slot of the oldest line
};
